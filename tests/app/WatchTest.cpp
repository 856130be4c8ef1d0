// A replay watched from the game: it plays to its own game-over panel, the watcher's presses reach
// the bar and the panel only, pausing and speeding up leave the run as it was, and nothing of the
// player's changes while it plays.

#include "app/ReplaySession.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "game/ObjectNames.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/WatchOverlay.hpp"
#include "tests/app/RunProgram.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using game::ReplayWatch;
using game::WatchOverlay;

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), dir).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

engine::GameObject* Named(engine::GameObject& root, const char* name) {
    return root.FindInSubtree(name);
}

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("cratefall-watch-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        engine::Locale::SetCurrent("en_US");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(WatchTest, AWatchEndsOnItsOwnPanelTheWatcherReachesOnlyTheBarAndNothingIsSaved) {
    const app::test::Outcome recorded =
        app::test::RunCratefall(dir / "data", "--headless --autoplay --seed 2 --seconds 90", dir);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    game::ReplayData replay;
    std::string error;
    ASSERT_TRUE(game::ReplayFile::Load(dir / "data" / "replays" / "last-Game.cfreplay", replay, error))
        << error;
    const auto before = Files(dir / "data");

    app::Watcher watcher(replay, "en_US", nullptr, ReplayWatch::Back::GameOver);
    for (int i = 0; i < 2000 && WatchOverlay::Instance.Get() == nullptr; ++i) {
        ASSERT_TRUE(watcher.Frame());
    }
    WatchOverlay* overlay = WatchOverlay::Instance.Get();
    ASSERT_NE(overlay, nullptr) << "the run's level never came";
    for (int i = 0; i < 30; ++i) {
        watcher.Frame();
    }

    // The run's own controls are the recording's: a watcher's press on them goes nowhere.
    engine::GameObject& canvas = overlay->Object();
    engine::Scene& level = *canvas.GetScene();
    for (const char* control : {game::ui::MoveLeftButton, game::ui::DepositButton}) {
        engine::GameObject* found = nullptr;
        for (const auto& root : level.Roots()) {
            found = found != nullptr ? found : Named(*root, control);
        }
        ASSERT_NE(found, nullptr) << control;
        EXPECT_FALSE(overlay->Press(engine::Input::ControlCenter(*found))) << control;
    }

    // Paused, the run stands still; the bar's speed button goes 1x, 2x and a frame shows two.
    overlay->TogglePause();
    const unsigned long long paused = watcher.Playback().Frames();
    for (int i = 0; i < 10; ++i) {
        watcher.Frame();
    }
    EXPECT_EQ(watcher.Playback().Frames(), paused);
    ASSERT_TRUE(overlay->Press(engine::Input::ControlCenter(*Named(canvas, "WatchPause"))));
    ASSERT_TRUE(overlay->Press(engine::Input::ControlCenter(*Named(canvas, "WatchSpeed"))));
    EXPECT_FALSE(overlay->Paused());
    EXPECT_EQ(overlay->Speed(), 2);
    watcher.Frame();
    EXPECT_EQ(watcher.Playback().Frames(), paused + 2);
    overlay->Faster();
    overlay->Faster();
    EXPECT_EQ(overlay->Speed(), WatchOverlay::MaxSpeed);

    // The run plays to its end and stops before its last frame, which left the level: the playback's
    // own panel shows the recorded score and offers the game-over panel's choices, nothing else.
    for (int i = 0; i < 20000 && !overlay->Ended(); ++i) {
        ASSERT_TRUE(watcher.Frame());
    }
    ASSERT_TRUE(overlay->Ended());
    EXPECT_FALSE(overlay->Bar->ActiveSelf());
    EXPECT_TRUE(overlay->EndPanel->ActiveInHierarchy());
    EXPECT_EQ(overlay->EndScore->text, "Score : " + engine::Locale::FormatN0(replay.finalScore));
    EXPECT_EQ(Named(canvas, "WatchClose"), nullptr) << "a watch from the game over goes back to its choices";
    EXPECT_TRUE(overlay->Press(engine::Input::ControlCenter(*Named(canvas, "WatchMenu"))));
    EXPECT_EQ(watcher.Picked(), ReplayWatch::Choice::Menu);
    overlay->Confirm(); // Enter: the panel's first button
    EXPECT_FALSE(watcher.Frame());
    EXPECT_EQ(watcher.Picked(), ReplayWatch::Choice::PlayAgain);

    // Pausing, the speeds and the presses left the run as it was recorded.
    const game::ReplayDesk::Verdict verdict = watcher.Finish();
    EXPECT_TRUE(verdict.finished && !verdict.diverged) << verdict.reason;
    EXPECT_EQ(Files(dir / "data"), before) << "a watch changed what the player has";
}

// The run's own game-over panel shows under the overlay's once a watched run is over: it is someone's
// past run, so the panel says no "NEW BEST!" and pays no gold, however high the score (the playback's
// store is a fresh one, whose best is 0).
TEST_F(WatchTest, AWatchedGameOverIsNoBestOfTheWatchersAndPaysNothing) {
    const app::test::Outcome recorded =
        app::test::RunCratefall(dir / "data", "--headless --autoplay --seed 2 --seconds 20", dir);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    game::ReplayData replay;
    std::string error;
    ASSERT_TRUE(game::ReplayFile::Load(dir / "data" / "replays" / "last-Game.cfreplay", replay, error))
        << error;

    app::Watcher watcher(replay, "en_US", nullptr, ReplayWatch::Back::Menu);
    for (int i = 0; i < 2000 && game::ScoreManager::Instance() == nullptr; ++i) {
        ASSERT_TRUE(watcher.Frame());
    }
    game::ScoreManager* scores = game::ScoreManager::Instance();
    ASSERT_NE(scores, nullptr) << "the run's level never came";
    scores->SetScore(5000); // well past the fresh store's best
    game::GameManager::Instance()->GameOver();
    engine::GameObject* over = nullptr;
    engine::GameObject* best = nullptr;
    engine::GameObject* gold = nullptr;
    for (const auto& root : scores->Object().GetScene()->Roots()) {
        over = over != nullptr ? over : Named(*root, "GameOverPanel");
        best = best != nullptr ? best : Named(*root, "NewHighScore");
        gold = gold != nullptr ? gold : Named(*root, "RunGold");
    }
    ASSERT_TRUE(over != nullptr && best != nullptr && gold != nullptr);
    ASSERT_TRUE(over->ActiveSelf());
    EXPECT_FALSE(best->ActiveSelf()) << "NEW BEST! over a watched run";
    EXPECT_FALSE(gold->ActiveSelf()) << "a watched run paid gold";
    EXPECT_EQ(scores->GetHighScore(), 0) << "a watched run raised the best";
}

// The game's engine ends for the watch, and its language with it: the playback speaks the player's
// choice again, the one in the store, not English.
TEST_F(WatchTest, AWatchSpeaksTheLanguageThePlayerChose) {
    const app::test::Outcome recorded =
        app::test::RunCratefall(dir / "data", "--headless --autoplay --seed 2 --seconds 10", dir);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    game::ReplayData replay;
    std::string error;
    ASSERT_TRUE(game::ReplayFile::Load(dir / "data" / "replays" / "last-Game.cfreplay", replay, error))
        << error;
    engine::Translation::SetFolder(CRATEFALL_BUILD_CATALOGS);
    {
        app::Watcher watcher(replay, "", nullptr, ReplayWatch::Back::GameOver, "de");
        for (int i = 0; i < 2000 && WatchOverlay::Instance.Get() == nullptr; ++i) {
            ASSERT_TRUE(watcher.Frame());
        }
        WatchOverlay* overlay = WatchOverlay::Instance.Get();
        ASSERT_NE(overlay, nullptr) << "the run's level never came";
        EXPECT_EQ(engine::Translation::Current(), "de");
        const auto* exit = Named(overlay->Object(), "WatchExit")->GetComponentInChildren<engine::Label>();
        ASSERT_NE(exit, nullptr);
        EXPECT_EQ(exit->text, "ENDE");
    }
    engine::Translation::SetFolder({});
}

} // namespace
