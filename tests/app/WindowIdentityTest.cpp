/*
 * Starts the real program on an X server, reads the class of its window with xdotool and xprop,
 * and compares it with the StartupWMClass entry of the desktop file. A shell command does the
 * starting, searching and stopping, and its output comes back as one string to be cut apart. Where
 * there is no display, the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The exit status is dropped and a pipe that fails to open gives an empty string, so the caller
// has to judge by the text.
std::string RunAndRead(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

std::string DesktopWindowClass() {
    std::ifstream desktop(std::string(CRATEFALL_SOURCE_DIR) + "/dist/linux/io.cratefall.Cratefall.desktop");
    std::string line;
    while (std::getline(desktop, line)) {
        // Searching backwards from position 0 can match only at the start of the line.
        if (line.rfind("StartupWMClass=", 0) == 0) {
            return line.substr(line.find('=') + 1);
        }
    }
    return {};
}

// A dock groups a running window with its launcher only when the window's class is the one the
// desktop file names. Reading the class needs a real X server, so this runs only where one is.
TEST(WindowIdentityTest, TheWindowsClassIsTheOneTheDesktopFileNames) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0' ||
        std::system("command -v xprop xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no X server (DISPLAY) or no xprop/xdotool to read a window's class";
    }
    const std::string expected = DesktopWindowClass();
    ASSERT_FALSE(expected.empty()) << "the desktop file names no StartupWMClass";

    const auto data = std::filesystem::temp_directory_path() / "cratefall-identity-test";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    // `env` replaces itself with the program, so $! is the window owner's pid. The search tries
    // 100 times, 0.1 s apart, well within the 30 seconds of play.
    const std::string command =
        "env -u SDL_VIDEODRIVER -u SDL_VIDEO_X11_WMCLASS " + std::string(CRATEFALL_BINARY) + " --data-dir " +
        data.string() +
        " --seconds 30 >/dev/null 2>&1 & p=$!; id=; for i in $(seq 100); do"
        " id=$(xdotool search --pid $p 2>/dev/null | head -n 1); [ -n \"$id\" ] && break; sleep 0.1; done;"
        " [ -n \"$id\" ] && xprop -id $id WM_CLASS; kill $p 2>/dev/null; wait $p 2>/dev/null";
    const std::string reply = RunAndRead(command);
    std::filesystem::remove_all(data);

    // WM_CLASS(STRING) = "instance", "class"
    const auto comma = reply.rfind(", \"");
    ASSERT_NE(comma, std::string::npos) << "no window found: " << reply;
    // Skips the three characters `, "` and stops before the last quote.
    const std::string windowClass = reply.substr(comma + 3, reply.rfind('"') - comma - 3);
    EXPECT_EQ(windowClass, expected);
}

} // namespace
