#include "app/Options.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

int Parse(std::vector<std::string> args, Options& options) {
    args.insert(args.begin(), "cratefall");
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return rc;
}

TEST(CommandLineTest, WrongCommandLinesExitWithTwoAndHelpWithZero) {
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"--bogus"}, 2},
        {{"--seed", "many"}, 2},
        {{"--width", "10"}, 2},
        {{"--frames", "0"}, 2},
        {{"--headless"}, 2},  // would never end
        {{"--headless", "--frames", "3", "--screenshot", "x.png"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--headless", "--frames", "3"}, -1},
        {{}, -1},
    };
    for (const auto& [args, expected] : table) {
        Options o;
        EXPECT_EQ(Parse(args, o), expected) << (args.empty() ? "(none)" : args.front());
    }
}

TEST(CommandLineTest, OptionsLandInTheirFields) {
    Options o;
    ASSERT_EQ(Parse({"--data-dir", "/tmp/x", "--seed", "42", "--locale", "de_DE", "--autoplay", "--headless",
                     "--seconds", "2.5"},
                    o),
              -1);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.locale, "de_DE");
    EXPECT_TRUE(o.play) << "autoplay presses Play";
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_FALSE(o.steady);
    ASSERT_EQ(Parse({"--steady"}, o), -1);
    EXPECT_TRUE(o.steady);
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            text += chunk;
        }
        pclose(pipe);
    }
    return text;
}

// A browser cannot run headless: it plays in its window at --steady pace, and must play the same run.
TEST(CommandLineTest, ASteadyRunInAWindowPlaysLikeTheHeadlessOne) {
    const auto dir = std::filesystem::temp_directory_path() / ("cratefall-steady-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string common = std::string(CRATEFALL_BINARY) + " --autoplay --seconds 4 --seed 3 --locale en_US";
    const std::string headless = Output(common + " --headless --data-dir " + (dir / "a").string());
    const std::string windowed = Output("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + common +
                                        " --steady --data-dir " + (dir / "b").string() + " 2>/dev/null");
    EXPECT_EQ(headless.rfind("autoplay: ", 0), 0u) << headless;
    EXPECT_EQ(windowed, headless);
    std::filesystem::remove_all(dir);
}

// The real program, headless, on a data folder whose preferences file is garbage.
TEST(CommandLineTest, ADamagedSaveIsMovedAsideAndTheGameStillRuns) {
    const auto dir = std::filesystem::temp_directory_path() / ("cratefall-cli-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "preferences.db") << "this is not a database, just words";

    const std::string cmd = std::string(CRATEFALL_BINARY) + " --headless --autoplay --seconds 20 --seed 3 --data-dir " +
                            dir.string() + " 2>" + (dir / "err.txt").string() + " >" + (dir / "out.txt").string();
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream err(dir / "err.txt");
    const std::string errText((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(errText.find("unreadable"), std::string::npos) << errText;
    std::ifstream out(dir / "out.txt");
    const std::string outText((std::istreambuf_iterator<char>(out)), {});
    EXPECT_EQ(outText.rfind("autoplay: ", 0), 0u) << outText;
    EXPECT_NE(outText.find("objects spawned"), std::string::npos);

    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().string().find("preferences.db.broken-") == 0) {
            std::ifstream kept(entry.path());
            const std::string keptText((std::istreambuf_iterator<char>(kept)), {});
            EXPECT_EQ(keptText, "this is not a database, just words");
            ++moved;
        }
    }
    EXPECT_EQ(moved, 1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace app
