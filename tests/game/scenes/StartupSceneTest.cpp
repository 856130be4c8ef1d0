/*
 * Starts the game through the fixture and checks what that start leaves behind: the objects in the
 * persistent scene, the scene that is open, and whether music plays. The first test counts live
 * persistent roots before and after repeated returns to the menu, so anything created twice shows
 * up as a wrong count. The other two approach the "music" preference from both sides, once with
 * nothing set by the test and once with a value already stored. The fixture's engine carries both
 * scenes and preferences, which is how a stored value reaches the next start.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/store/Preferences.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"

#include <algorithm>

namespace game::test {
namespace {

class StartupSceneTest : public GameTestFixture {};

TEST_F(StartupSceneTest, SevenManagersLiveOnceInThePersistentSceneAndTheMenuOpens) {
    StartGame();
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    engine::Scene* persistent = &engine.Scenes().Persistent();
    EXPECT_EQ(GameManager::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(DataSaver::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(CharacterSpawner::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(MissionsManager::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(SoundManager::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(AdsManager::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(AchievementsManager::Instance()->Object().GetScene(), persistent);
    EXPECT_EQ(AuthenticationController::Instance()->Object().GetScene(), persistent);
    // The games services ride on the game manager's object: six roots for the seven managers, and the
    // menu's focus ring, which draws over every layer there.
    const auto managers = [persistent] {
        // Roots marked destroyed are not counted, and the ring has a count of its own, so a
        // surplus ring cannot make up for a lost manager.
        return std::count_if(persistent->Roots().begin(), persistent->Roots().end(), [](const auto& root) {
            return root->name != "FocusRing" && !root->IsDestroyed();
        });
    };
    const auto rings = [persistent] {
        return std::count_if(persistent->Roots().begin(), persistent->Roots().end(), [](const auto& root) {
            return root->name == "FocusRing" && !root->IsDestroyed();
        });
    };
    EXPECT_EQ(managers(), 6);
    EXPECT_EQ(rings(), 1);
    EXPECT_EQ(CharacterSpawner::Instance()->characters.size(), 8u);

    // Back to the menu again and again: still one of each.
    for (int i = 0; i < 3; ++i) {
        GameManager::Instance()->ExitMatch();
        StepFrames(1);
    }
    EXPECT_EQ(managers(), 6);
    EXPECT_EQ(rings(), 1) << "the menu's ring goes with the menu";
}

TEST_F(StartupSceneTest, MusicPlaysUntilThePlayerSwitchesItOff) {
    StartGame();
    EXPECT_TRUE(SoundManager::Instance()->musicSource->IsPlaying()) << "a first start has music";
    // A missing key would give the default of -1, so reading 1 shows that the start itself wrote
    // the preference.
    EXPECT_EQ(engine.Prefs().GetInt("music", -1), 1) << "the switch is stored as on, as it is heard";
    EXPECT_TRUE(SoundManager::Instance()->MusicState());
    SoundManager::Instance()->ToggleMusic();
    EXPECT_EQ(engine.Prefs().GetInt("music"), 0);
}

TEST_F(StartupSceneTest, AStoredOffKeepsTheMusicSilent) {
    // 0 is what ToggleMusic stores. 7 shows that another number is silent too and is left as 7,
    // not rewritten to 0.
    for (int stored : {0, 7}) {
        engine.Prefs().SetInt("music", stored);
        StartGame();
        EXPECT_FALSE(SoundManager::Instance()->musicSource->IsPlaying()) << stored;
        EXPECT_EQ(engine.Prefs().GetInt("music"), stored) << "a stored value is kept";
        // Takes the scenes down so that the next pass starts the game afresh on the same engine.
        engine.Scenes().Shutdown();
    }
}

} // namespace
} // namespace game::test
