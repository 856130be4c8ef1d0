// Where a player asks to watch a run: Watch on the game-over panel asks for the run just lost, Watch
// Best on the menu shows only when the chosen level has a best run kept and asks for it, a damaged
// file is refused, and the kept runs are written aside in the order they ended.

#include "game/replay/ReplayWatch.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "tests/game/GameTestFixture.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace game::test {
namespace {

namespace fs = std::filesystem;

// Drives replay watching through the game itself: a click on a button leaves a request in
// ReplayWatch, which the test collects with Take, while ReplayDesk records, plays and writes the
// runs. Both are used through static calls and keep state between them, so the fixture clears them
// around each test. RunOf builds a minimal run of one frame, whose score tells it apart from
// others in the checks.
ReplayData RunOf(int64_t score) {
    ReplayData run;
    run.header.level = 0;
    run.header.levelScene = "Game";
    run.frameBits = {0x3c888889u}; // one frame of 1/60 s
    run.finalScore = score;
    return run;
}

class ReplayWatchTest : public GameTestFixture {
protected:
    // The process id keeps test processes running side by side out of each other's folder.
    // Removing a folder that does not exist is no error, so this also works on a first run.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("cratefall-watch-kept-" + std::to_string(getpid()));
        fs::remove_all(folder);
        ReplayWatch::Cancel();
    }
    // WaitSaved has to come before remove_all: runs are written aside, and a save still under way
    // could put a file back into the folder being deleted. TearDown also runs after a failed
    // ASSERT, which leaves only the test body.
    void TearDown() override {
        ReplayDesk::WaitSaved();
        ReplayDesk::Stop();
        ReplayWatch::Cancel();
        fs::remove_all(folder);
    }
    engine::GameObject& WatchBest() {
        engine::GameObject* button = FindInScene(ui::WatchBestButton);
        EXPECT_NE(button, nullptr);
        return *button;
    }
    fs::path folder;
};

TEST_F(ReplayWatchTest, WatchOnTheGameOverAsksForTheRunJustLost) {
    ReplayDesk::Record({folder, 1, "", "test"});
    StartGame();
    engine.GetInput().ClickControl(*FindInScene(ui::PlayButton));
    // The character comes with the level scene, so its instance shows that the level has loaded.
    // The lines below dereference the game's objects, hence ASSERT.
    ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 10));
    GameManager::Instance()->GameOver();
    StepFrames(2);
    engine::GameObject* watch = FindInScene(ui::WatchReplayButton);
    ASSERT_NE(watch, nullptr);
    engine.GetInput().ClickControl(*watch);
    StepFrames(1);
    const std::optional<ReplayWatch::Request> asked = ReplayWatch::Take();
    ASSERT_TRUE(asked.has_value());
    EXPECT_TRUE(asked->thisRun);
    EXPECT_EQ(asked->back, ReplayWatch::Back::GameOver);
    // A playback never asks for another one (its recording may end with this very click).
    ReplayDesk::Play(RunOf(0));
    EXPECT_FALSE(ReplayWatch::WatchThisRun(ReplayWatch::Back::GameOver));
    std::string error;
    EXPECT_FALSE(ReplayWatch::Watch(ReplayFile::Encode(RunOf(0)), ReplayWatch::Back::Menu, error));
    // Means something only because Take above emptied the earlier request; now neither refused
    // call may have left a new one.
    EXPECT_FALSE(ReplayWatch::Pending());
}

TEST_F(ReplayWatchTest, WatchBestShowsOnlyWithABestRunAndADamagedOneIsRefused) {
    ReplayDesk::Record({folder, 1, "", "test"});
    StartGame();
    EXPECT_FALSE(WatchBest().ActiveSelf()) << "no run kept yet";

    fs::create_directories(folder);
    std::string error;
    ASSERT_TRUE(ReplayFile::Save(folder / "best-Game.cfreplay", RunOf(120), error)) << error;
    // The file was saved without the menu being told. Selecting the level makes the menu look for
    // a best run again, and 0 is the level whose scene is "Game".
    MainMenu::Instance()->SelectLevel(0);
    ASSERT_TRUE(WatchBest().ActiveSelf());
    engine.GetInput().ClickControl(WatchBest());
    StepFrames(1);
    const std::optional<ReplayWatch::Request> asked = ReplayWatch::Take();
    ASSERT_TRUE(asked.has_value());
    EXPECT_FALSE(asked->thisRun);
    EXPECT_EQ(asked->back, ReplayWatch::Back::Menu);
    // The score 120 shows that the request carries the run read from the file, not one made in
    // this session.
    EXPECT_EQ(asked->replay.finalScore, 120);

    // The file is damaged while the button is still showing, so the refusal has to happen at the
    // click. The unnamed stream closes at the end of this statement, so the bytes are written
    // before the click.
    std::ofstream(folder / "best-Game.cfreplay", std::ios::binary | std::ios::trunc) << "not a replay";
    engine.GetInput().ClickControl(WatchBest());
    StepFrames(1);
    EXPECT_FALSE(ReplayWatch::Pending());
    EXPECT_FALSE(WatchBest().ActiveSelf()) << "a file that cannot be played is not offered again";
}

TEST_F(ReplayWatchTest, TheMenuComingBackFromAWatchOffersNoAdvertisement) {
    sdk::adkit::AdSettings::Current() = sdk::test::AlwaysServing();
    StartGame();
    GameManager::Instance()->SetFirstTime(false); // a run has ended: the menu may show interstitials
    sdk::test::StandInAds::Settle(engine);
    sdk::test::StandInAds::Settle(engine);
    // Holds for one load of the menu: the first LoadScene below shows no overlay and the second
    // does. That second half also proves advertisements could appear at all, without which the
    // first check would pass for nothing.
    ReplayWatch::CameBack();
    engine.Scenes().LoadScene("MainMenu");
    StepFrames(2);
    EXPECT_EQ(sdk::adkit::AdOverlay::Showing(), nullptr) << "the player was on the menu already";
    sdk::test::StandInAds::Settle(engine);
    engine.Scenes().LoadScene("MainMenu");
    StepFrames(2);
    EXPECT_NE(sdk::adkit::AdOverlay::Showing(), nullptr) << "a visit of the menu after that is a new one";
}

TEST_F(ReplayWatchTest, KeptRunsAreWrittenAsideInTheOrderTheyEnded) {
    ReplayDesk::Record({folder, 1, "", "test"});
    // The better run ends first on purpose. With 50 then 10, the last run must be 10 and the best
    // must stay 50; saves done out of order would leave 50 as the last, and a best overwritten by
    // each run would become 10.
    ReplayDesk::RunRecorded(RunOf(50));
    ReplayDesk::RunRecorded(RunOf(10));
    EXPECT_TRUE(ReplayDesk::KeptInSession("Game")) << "the menu may offer it before it is on the disk";
    // Until this returns the files may be missing, so loading them or listing the folder has to
    // wait for it.
    ReplayDesk::WaitSaved();
    ReplayData last;
    ReplayData best;
    std::string error;
    ASSERT_TRUE(ReplayFile::Load(folder / "last-Game.cfreplay", last, error)) << error;
    ASSERT_TRUE(ReplayFile::Load(folder / "best-Game.cfreplay", best, error)) << error;
    EXPECT_EQ(last.finalScore, 10);
    EXPECT_EQ(best.finalScore, 50);
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".cfreplay") << "a temporary file was left: " << entry.path();
    }
}

} // namespace
} // namespace game::test
