// Runs recorded by the real program and played back by it: each verifies, an edited input is found
// where it makes the run go apart, a damaged file is refused, and a playback saves nothing.

#include "engine/store/Preferences.hpp"
#include "game/replay/ReplayFile.hpp"
#include "tests/app/RunProgram.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using app::test::Outcome;

Outcome Cratefall(const fs::path& dataDir, const std::string& arguments) {
    return app::test::RunCratefall(dataDir, arguments, dataDir.parent_path());
}

class ReplayPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cratefall-replay-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::create_directories(dir / "empty");
    }
    void TearDown() override { fs::remove_all(dir); }

    /// An autoplayed session of `level` with `character`; answers the replay of its last run.
    fs::path Record(int level, int character, const std::string& extra) {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        engine::Preferences::OpenFile(dir / "data" / "preferences.db")->SetInt("currentCharacter", character);
        const Outcome run =
            Cratefall(dir / "data", "--headless --autoplay --level " + std::to_string(level) + " " + extra);
        EXPECT_EQ(run.status, 0) << run.err;
        return dir / "data" / "replays";
    }
    Outcome Play(const fs::path& file) {
        return Cratefall(dir / "empty", "--headless --replay " + file.string());
    }

    fs::path dir;
};

TEST_F(ReplayPlaybackTest, RecordedRunsPlayBackToTheSameState) {
    const struct {
        const char* name;
        int level;
        int character;
        const char* arguments;
        const char* scene;
    } cases[] = {
        {"Summer with two continues", 0, 0, "--seed 3 --seconds 300", "Game"},
        {"Winter with the second character", 1, 1, "--seed 2 --seconds 120", "Winter"},
        // The first run ends with a rewarded ad ready that then fails to show.
        {"Dawn with rewarded ads that fail", 3, 0, "--seed 2 --seconds 300 --ads fill=1,fail-show=1", "Dawn"},
        // Play Again starts the next run from the game over of the one before, not from the menu.
        {"runs begun by Play Again, ads failing half the time", 0, 0,
         "--seed 4 --seconds 700 --ads fill=1,fail-show=0.5", "Game"},
        // The novice misjudges where to stand: its misjudgements must not come out of the game's
        // random numbers, or the run played back without it drops other crates.
        {"a novice's run", 0, 0, "--seed 2 --seconds 90 --autoplay-skill novice", "Game"},
    };
    for (const auto& c : cases) {
        const fs::path replays = Record(c.level, c.character, c.arguments);
        for (const char* kept : {"last-", "best-"}) {
            const fs::path file = replays / (std::string(kept) + c.scene + ".cfreplay");
            ASSERT_TRUE(fs::exists(file)) << c.name;
            const Outcome played = Play(file);
            EXPECT_EQ(played.status, 0) << c.name << ": " << played.out << played.err;
            EXPECT_NE(played.out.find("verified"), std::string::npos) << c.name << ": " << played.out;
        }
    }
    // The continues and the failing ads are in the recordings, as answers the playback followed (the
    // best Summer run is the one that took both continues; the last is the run after it).
    game::ReplayData summer;
    std::string error;
    ASSERT_TRUE(
        game::ReplayFile::Load(Record(0, 0, "--seed 3 --seconds 300") / "best-Game.cfreplay", summer, error))
        << error;
    EXPECT_EQ(
        std::count_if(summer.events.begin(), summer.events.end(),
                      [](const game::ReplayEvent& e) { return e.kind == game::ReplayEventKind::RewardPaid; }),
        2);
    game::ReplayData dawn;
    ASSERT_TRUE(game::ReplayFile::Load(
        Record(3, 0, "--seed 2 --seconds 300 --ads fill=1,fail-show=1") / "best-Dawn.cfreplay", dawn, error))
        << error;
    EXPECT_TRUE(std::any_of(dawn.events.begin(), dawn.events.end(), [](const game::ReplayEvent& e) {
        return e.kind == game::ReplayEventKind::RewardedReady && e.arg == 1;
    }));
    EXPECT_EQ(
        std::count_if(dawn.events.begin(), dawn.events.end(),
                      [](const game::ReplayEvent& e) { return e.kind == game::ReplayEventKind::RewardPaid; }),
        0);
}

TEST_F(ReplayPlaybackTest, AnEditedInputIsFoundWhereTheRunGoesApart) {
    const fs::path file = Record(0, 0, "--seed 1 --seconds 60") / "last-Game.cfreplay";
    game::ReplayData run;
    std::string error;
    ASSERT_TRUE(game::ReplayFile::Load(file, run, error)) << error;
    // A move button let go half a second later: the character walks on for thirty frames more.
    auto release = std::find_if(run.events.begin() + static_cast<std::ptrdiff_t>(run.events.size() / 2),
                                run.events.end(), [&run](const game::ReplayEvent& e) {
                                    return e.kind == game::ReplayEventKind::Click &&
                                           run.controls[e.arg].find("Move") != std::string::npos;
                                });
    ASSERT_NE(release, run.events.end());
    const uint32_t editedAt = release->frame;
    release->frame += 30;
    std::stable_sort(
        run.events.begin(), run.events.end(),
        [](const game::ReplayEvent& a, const game::ReplayEvent& b) { return a.frame < b.frame; });
    const fs::path edited = dir / "edited.cfreplay";
    ASSERT_TRUE(game::ReplayFile::Save(edited, run, error)) << error;
    const Outcome played = Play(edited);
    EXPECT_EQ(played.status, 1) << played.out << played.err;
    const std::string said = "diverged at frame ";
    const size_t at = played.out.find(said);
    ASSERT_NE(at, std::string::npos) << played.out;
    const unsigned long frame = std::stoul(played.out.substr(at + said.size()));
    EXPECT_GE(frame, editedAt) << played.out;
    EXPECT_LE(frame, editedAt + 30 + 130) << played.out; // by the next state hash, two seconds on
    EXPECT_NE(played.out.find("(game time "), std::string::npos) << played.out;
}

TEST_F(ReplayPlaybackTest, ADamagedFileExitsWithOneLine) {
    const fs::path file = Record(0, 0, "--seed 1 --seconds 30") / "last-Game.cfreplay";
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"truncated", bytes.substr(0, bytes.size() / 2)},
                 {"not a replay", "P6\n1 1\n255\n\x01\x02\x03"},
                 {"flipped", bytes.substr(0, 30) + char(bytes[30] ^ 0x40) + bytes.substr(31)}};
    for (const auto& c : cases) {
        const fs::path bad = dir / "bad.cfreplay";
        std::ofstream(bad, std::ios::binary) << c.bytes;
        const Outcome played = Play(bad);
        EXPECT_EQ(played.status, 2) << c.name;
        EXPECT_EQ(std::count(played.err.begin(), played.err.end(), '\n'), 1) << c.name << ": " << played.err;
        EXPECT_EQ(played.err.rfind("cratefall: ", 0), 0u) << c.name << ": " << played.err;
        EXPECT_TRUE(played.out.empty()) << c.name;
    }
    const Outcome missing = Play(dir / "no-such.cfreplay");
    EXPECT_EQ(missing.status, 2);
    // A whole file of a level this game does not have (a newer game's, or an edited one).
    for (const int level : {7, -1, 1}) {
        game::ReplayData run;
        std::string error;
        ASSERT_TRUE(game::ReplayFile::Load(file, run, error)) << error;
        run.header.level = level; // 1 is Winter, not the recorded Summer scene
        ASSERT_TRUE(game::ReplayFile::Save(dir / "level.cfreplay", run, error)) << error;
        const Outcome played = Play(dir / "level.cfreplay");
        EXPECT_EQ(played.status, 2) << level;
        EXPECT_NE(played.err.find("a level this game does not have"), std::string::npos) << played.err;
    }
}

TEST_F(ReplayPlaybackTest, TheBestRunIsKeptBesideTheLast) {
    // Two runs in one session: a long one, then a short one that scores less.
    const fs::path replays = Record(0, 0, "--seed 3 --seconds 400");
    game::ReplayData last;
    game::ReplayData best;
    std::string error;
    ASSERT_TRUE(game::ReplayFile::Load(replays / "last-Game.cfreplay", last, error)) << error;
    ASSERT_TRUE(game::ReplayFile::Load(replays / "best-Game.cfreplay", best, error)) << error;
    EXPECT_GT(best.finalScore, last.finalScore);
    EXPECT_NE(best.frameBits.size(), last.frameBits.size());
    // Only the two kept files: no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(replays), {}), 2);
}

TEST_F(ReplayPlaybackTest, APlaybackSavesNothing) {
    const fs::path file = Record(0, 0, "--seed 2 --seconds 300") / "last-Game.cfreplay";
    const Outcome played = Play(file);
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    // No preferences (gold, missions, high score, ad counters), no games service, no replays.
    EXPECT_TRUE(fs::is_empty(dir / "empty"));
}

} // namespace
