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

TEST(CommandLineTest, RendererChoiceIsAutoSoftwareOrGl) {
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"--renderer", "auto"}, -1}, {{"--renderer", "software"}, -1}, {{"--renderer", "gl"}, -1},
        {{"--renderer", "vulkan"}, 2}, {{"--renderer"}, 2},
    };
    for (const auto& [args, expected] : table) {
        Options o;
        EXPECT_EQ(Parse(args, o), expected) << args.back();
    }
    Options o;
    ASSERT_EQ(Parse({"--renderer", "software", "--verbose"}, o), -1);
    EXPECT_EQ(o.renderer, engine::RendererKind::Software);
    EXPECT_TRUE(o.verbose);
    Options fresh;
    ASSERT_EQ(Parse({}, fresh), -1);
    EXPECT_EQ(fresh.renderer, engine::RendererKind::Auto) << "nothing remembers a choice";
    EXPECT_FALSE(fresh.verbose);
}

// The renderer is named in one line with --verbose, and not at all without it.
TEST(CommandLineTest, VerboseNamesTheRendererOnce) {
    const auto dir = std::filesystem::temp_directory_path() / ("cratefall-verbose-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const bool verbose : {true, false}) {
        const std::string cmd = "XDG_CACHE_HOME=" + (dir / "cache").string() + " " + CRATEFALL_BINARY +
                                " --screenshot " + (dir / "shot.png").string() +
                                " --data-dir " + dir.string() + (verbose ? " --verbose" : "") + " 2>" +
                                (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream err(dir / "err.txt");
        int lines = 0;
        for (std::string line; std::getline(err, line);) {
            if (line.find("renderer") != std::string::npos) {
                ++lines;
                EXPECT_EQ(line, "cratefall: renderer software (auto: drawing offscreen)");
            }
        }
        EXPECT_EQ(lines, verbose ? 1 : 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace app
