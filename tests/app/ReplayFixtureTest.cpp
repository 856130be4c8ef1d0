// Runs recorded once and kept with the sources: this build plays each back to the recorded state
// hashes. They were recorded by other builds (an older one of this program, the browser's), so a
// change that moves the simulation by one bit shows here, even when every run this build records
// itself still plays back.

#include "game/replay/ReplayFile.hpp"
#include "tests/app/RunProgram.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* Remake =
    "\nIf the simulation changed on purpose, remake the recorded runs with scripts/make-replay-fixtures "
    "(and the browser's with the browser check, as that script says) and commit them with the change.";

long Count(const game::ReplayData& run, game::ReplayEventKind kind) {
    return std::count_if(run.events.begin(), run.events.end(),
                         [kind](const game::ReplayEvent& e) { return e.kind == kind; });
}

TEST(ReplayFixtureTest, EveryKeptRunVerifies) {
    const fs::path folder = fs::path(CRATEFALL_SOURCE_DIR) / "tests" / "fixtures" / "replays";
    const fs::path dir = fs::temp_directory_path() / ("cratefall-fixtures-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "empty");
    // What each run is kept for, so that a remade one still covers it.
    const struct {
        const char* file;
        int level;
        int character;
        bool firstRun;
        long rewardsPaid;  // -1: any number
        long readyAnswers; // at least this many game overs with a rewarded ad ready
    } cases[] = {
        {"first-run-summer", 0, 0, true, -1, 0},
        {"summer-two-continues", 0, 0, true, 2, 2},
        {"winter-second-character", 1, 1, true, -1, 0},
        {"autumn-third-character", 2, 2, true, -1, 0}, // a bought character
        {"dawn-rewarded-ads-fail", 3, 0, true, 0, 1},
        {"summer-play-again-ads-flaky", 0, 3, false, -1, 0},
        {"winter-best-of-a-session", 1, 0, true, -1, 0},
        {"browser-summer", 0, 0, true, -1, 0},
    };
    for (const auto& c : cases) {
        const fs::path file = folder / (std::string(c.file) + ".cfreplay");
        game::ReplayData run;
        std::string error;
        ASSERT_TRUE(game::ReplayFile::Load(file, run, error)) << c.file << ": " << error << Remake;
        EXPECT_EQ(run.header.level, c.level) << c.file << Remake;
        EXPECT_EQ(run.header.character, c.character) << c.file << Remake;
        EXPECT_EQ(run.header.firstRun, c.firstRun) << c.file << Remake;
        if (c.rewardsPaid >= 0) {
            EXPECT_EQ(Count(run, game::ReplayEventKind::RewardPaid), c.rewardsPaid) << c.file << Remake;
        }
        const long ready =
            std::count_if(run.events.begin(), run.events.end(), [](const game::ReplayEvent& e) {
                return e.kind == game::ReplayEventKind::RewardedReady && e.arg == 1;
            });
        EXPECT_GE(ready, c.readyAnswers) << c.file << Remake;
        const app::test::Outcome played = app::test::RunCratefall(
            dir / "empty", "--headless --locale en_US --replay " + file.string(), dir);
        EXPECT_EQ(played.status, 0) << c.file << ": " << played.out << played.err << Remake;
        EXPECT_NE(played.out.find(": verified"), std::string::npos) << c.file << ": " << played.out << Remake;
    }
    EXPECT_TRUE(fs::is_empty(dir / "empty"));
    fs::remove_all(dir);
}

} // namespace
