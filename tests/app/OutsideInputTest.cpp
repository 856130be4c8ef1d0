// What the game reads from outside its assets (the data folder, the command line, the environment) and
// what it prints about it: only regular files of a bounded size are read, and no byte of theirs reaches
// the terminal as anything but plain text.

#include "engine/platform/OutsideText.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/gameservice/ServiceSettings.hpp"
#include "tests/app/RunProgram.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::OutsideText;

using app::test::Outcome;

// The real program on the data folder beside its logs.
Outcome Cratefall(const fs::path& dir, const std::string& arguments, const std::string& environment = "") {
    return app::test::RunCratefall(dir / "data", arguments, dir, environment);
}

// True when every byte is printable ASCII, a line break, or part of a UTF-8 letter (no escape, no C1).
bool PlainText(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F || c == 0xFF || c == 0xFE) {
            return false;
        }
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            return false; // U+0080..U+009F, the eight-bit controls
        }
    }
    return true;
}

class OutsideInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cratefall-outside-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST(OutsideTextTest, ControlsBrokenUtf8AndLongItemsBecomeOnePlainReadableLine) {
    const std::pair<std::string, std::string> table[] = {
        {"fill=0.5", "fill=0.5"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1B[2J\\x1B]0;owned\\x07"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"del\x7f", "del\\x7F"},
        {"csi\xc2\x9b"
         "31m",
         "csi\\u009B31m"}, // the one-byte escape of eight-bit terminals
        {"\xe2\x80\xae"
         "evil",
         "\\u202Eevil"},                           // turns the rest of the line round
        {"bad\xff\xfe", "bad\\xFF\\xFE"},          // not UTF-8 at all
        {"cut\xe2\x82", "cut\\xE2\\x82"},          // a letter cut short
        {"over\xc0\xaf", "over\\xC0\\xAF"},        // an overlong '/'
        {"sur\xed\xa0\x80", "sur\\xED\\xA0\\x80"}, // a lone surrogate
        {"Grüße 日本 🎮", "Grüße 日本 🎮"},          // letters of any script stay as they are
        {std::string(200, 'x'), std::string(60, 'x') + "…"},
        {std::string(60, 'y'), std::string(60, 'y')},
        {std::string(59, 'z') + "日本", std::string(59, 'z') + "日…"}, // cut between letters, not inside one
    };
    for (const auto& [raw, shown] : table) {
        const std::string printed = OutsideText::Printable(raw);
        EXPECT_EQ(printed, shown) << shown;
        EXPECT_EQ(OutsideText::Printable(printed), printed) << "printing twice changes nothing: " << shown;
    }
}

// A file that is not a regular file of a settings file's size is refused by name, and the settings stay as
// they were; before, a pipe held the start for ever and a link to /dev/zero filled the memory.
TEST_F(OutsideInputTest, ASettingsFileThatIsNoSmallRegularFileIsRefusedByNameAndChangesNothing) {
    const fs::path file = dir / "data" / "settings.cfg";
    const std::pair<std::function<void()>, std::string> table[] = {
        {[&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "a named pipe, not a regular file"},
        {[&] { fs::create_symlink("/dev/zero", file); }, "a device, not a regular file"},
        {[&] { fs::create_symlink("/dev/urandom", file); }, "a device, not a regular file"},
        {[&] { fs::create_directory(file); }, "a folder, not a file"},
        {[&] { fs::create_symlink(file.filename(), file); }, "a link that loops"},
        {[&] { fs::create_symlink("nowhere.cfg", file); }, "a link to a missing file"},
        {[&] { std::ofstream(file) << std::string(70000, '#'); }, "larger than 65536 bytes"},
    };
    for (const auto& [make, problem] : table) {
        fs::remove_all(file);
        make();
        std::string error;
        sdk::adkit::AdSettings ads;
        ads.primary.fill = 0.25;
        EXPECT_FALSE(ads.ApplyFile(file.string(), error)) << problem;
        EXPECT_EQ(error, file.string() + ": " + problem);
        EXPECT_EQ(ads.primary.fill, 0.25);
        sdk::gameservice::ServiceSettings services;
        services.latency = 0.5;
        error.clear();
        EXPECT_FALSE(services.ApplyFile(file.string(), error)) << problem;
        EXPECT_EQ(error, file.string() + ": " + problem);
        EXPECT_EQ(services.latency, 0.5);
    }
    // A link to a good file is followed, and a file of settings is read as ever.
    fs::remove_all(file);
    std::ofstream(dir / "data" / "real.cfg") << "fill=0.75\n";
    fs::create_symlink("real.cfg", file);
    std::string error;
    sdk::adkit::AdSettings ads;
    EXPECT_TRUE(ads.ApplyFile(file.string(), error)) << error;
    EXPECT_EQ(ads.primary.fill, 0.75);
}

// An item of a settings file or a flag is quoted escaped and cut, however it was written.
TEST_F(OutsideInputTest, AWrongItemIsQuotedAsPlainTextWhereverItComesFrom) {
    const fs::path file = dir / "data" / "ads.cfg";
    std::ofstream(file) << "fill=\x1b[31m\x1b]0;owned\x07\xff\xc2\x9b\n";
    std::string error;
    sdk::adkit::AdSettings ads;
    EXPECT_FALSE(ads.ApplyFile(file.string(), error));
    EXPECT_EQ(error, file.string() +
                         ": ad setting \"fill=\\x1B[31m\\x1B]0;owned\\x07\\xFF\\u009B\": expected a "
                         "number from 0 to 1");

    std::ofstream(dir / "data" / "services.cfg") << "latency=" << std::string(5000, '9') << "x\n";
    fs::remove(file);
    const Outcome run = Cratefall(dir, "--headless --frames 2");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("games service setting \"latency=" + std::string(52, '9') + "…\": expected"),
              std::string::npos)
        << run.err;

    // The shell that runs the program writes the bytes (octal: ESC, BEL, 0xFF).
    const std::string value = " \"$(printf '\\033]0;owned\\007\\377')\"";
    for (const char* flag : {"--level", "--seed", "--seconds", "--ads", "--services", "'--\x1b[2J'"}) {
        const Outcome wrong = Cratefall(dir, std::string("--headless --frames 2 ") + flag + value);
        EXPECT_EQ(wrong.status, 2) << flag;
        EXPECT_TRUE(PlainText(wrong.err)) << flag << ": " << wrong.err.substr(0, 200);
        EXPECT_NE(wrong.err.find("\\x1B]0;owned\\x07\\xFF"), std::string::npos) << flag << ": " << wrong.err;
    }
}

// The program on a data folder whose every file is a trap: it starts, plays, says what it left alone, and
// exits as usual.
TEST_F(OutsideInputTest, TheGameStartsOnADataFolderOfPipesAndDevicesAndSaysWhatItLeftAlone) {
    const fs::path data = dir / "data";
    ASSERT_EQ(mkfifo((data / "ads.cfg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", data / "services.cfg");
    ASSERT_EQ(mkfifo((data / "preferences.db").c_str(), 0600), 0);
    fs::create_symlink("/dev/urandom", data / "gameservice.db");
    const Outcome run = Cratefall(dir, "--headless --frames 30");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string lines[] = {
        data.string() + "/ads.cfg: a named pipe, not a regular file; the file is ignored",
        data.string() + "/services.cfg: a device, not a regular file; the file is ignored",
        data.string() +
            "/preferences.db: a named pipe, not a regular file; settings will last for this run only",
        data.string() + "/gameservice.db: a device, not a regular file; the games service keeps its records "
                        "for this run only",
    };
    for (const std::string& line : lines) {
        const std::string said = "cratefall: " + line + "\n";
        const size_t at = run.err.find(said);
        EXPECT_NE(at, std::string::npos) << line << "\n" << run.err;
        EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "said once: " << line;
    }
    // Left where they were, for the player to look at.
    EXPECT_TRUE(fs::is_fifo(data / "ads.cfg"));
    EXPECT_TRUE(fs::is_fifo(data / "preferences.db"));
    EXPECT_TRUE(fs::is_symlink(data / "gameservice.db"));
}

// A picture goes into a folder that is there: a mistyped path makes no folders and fails at once.
TEST_F(OutsideInputTest, AScreenshotIntoAMissingFolderIsRefusedAndMakesNone) {
    std::ofstream(dir / "file") << "a file";
    fs::create_directory(dir / "folder.png");
    const std::pair<fs::path, std::string> table[] = {
        {dir / "no" / "such" / "x.png", "cannot save the screenshot " + (dir / "no/such/x.png").string() +
                                            ": the folder " + (dir / "no/such").string() + " does not exist"},
        {dir / "file" / "x.png", "cannot save the screenshot " + (dir / "file/x.png").string() + ": " +
                                     (dir / "file").string() + " is not a folder"},
        {dir / "folder.png",
         "cannot save the screenshot " + (dir / "folder.png").string() + ": it is a folder"},
    };
    for (const auto& [picture, line] : table) {
        const Outcome run = Cratefall(dir, "--screenshot " + picture.string());
        EXPECT_EQ(run.status, 1) << picture;
        EXPECT_EQ(run.err, "cratefall: " + line + "\n");
    }
    EXPECT_FALSE(fs::exists(dir / "no"));
    EXPECT_FALSE(fs::exists(dir / "data" / "preferences.db")) << "refused before anything started";
}

// Without a display the game says so, in one line, before it opens anything (the sound's driver would
// fill the terminal first); a picture needs no display.
TEST_F(OutsideInputTest, WithoutADisplayTheGameSaysWhyAtOnceAndAPictureStillWorks) {
    const std::string noDisplay =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";
    const std::string hint = "; try --headless --seconds N, or --screenshot FILE, which needs none\n";
    const std::pair<std::string, std::string> table[] = {
        {noDisplay, "cratefall: no display: DISPLAY is not set (nor WAYLAND_DISPLAY)" + hint},
        {noDisplay + " SDL_VIDEODRIVER=x11",
         "cratefall: no display: DISPLAY is not set (SDL_VIDEODRIVER asks for x11)" + hint},
        // (No session bus either: SDL's X11 driver would ask a desktop's bus, or start one, otherwise.)
        {noDisplay + " DISPLAY=/nonexistent/cratefall:0 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
         "cratefall: no display: cannot reach DISPLAY=/nonexistent/cratefall:0 (x11 not available)" + hint},
    };
    for (const auto& [environment, line] : table) {
        const Outcome run = Cratefall(dir, "--frames 2", environment);
        EXPECT_EQ(run.status, 1) << environment;
        EXPECT_EQ(run.err, line) << environment;
    }
    EXPECT_FALSE(fs::exists(dir / "data" / "preferences.db")) << "said before anything started";

    const Outcome picture = Cratefall(dir, "--screenshot " + (dir / "menu.png").string(), noDisplay);
    EXPECT_EQ(picture.status, 0) << picture.err;
    EXPECT_TRUE(fs::exists(dir / "menu.png"));
}

} // namespace
