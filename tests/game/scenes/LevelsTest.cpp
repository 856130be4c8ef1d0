// The four levels: each one is built from its definition with the same HUD and controls, and the
// level chosen on the command line is the one a run plays.

#include "tests/game/GameTestFixture.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"

#include <set>
#include <string>
#include <vector>

namespace game::test {
namespace {

// Everything the player touches or reads, by the names the autoplayer and the tests find them by.
const char* const Controls[] = {
    ui::MoveLeftButton, ui::MoveRightButton, ui::DepositButton, "PauseButton", "ScorePanel", "Load",
    "SpeedText",        "PausePanel",        "GameOverPanel",   "WatchAdPanel"};

// Two of these tests start the game and look at the menu and the stored choice. The other two hand
// each LevelDefinition straight to BuildLevelScene, step a frame and read the result through
// object names and the ObjectSpawner and ScoreManager instances. The first level serves as the
// yardstick for layout and difficulty, so a deliberate difference between levels has to be allowed
// for here.
class LevelsTest : public GameTestFixture {
protected:
    // "Speed : 1.4X" as "1.4".
    static std::string SpeedShown(const ScoreManager& hud) {
        std::string text = hud.SpeedText->text;
        const size_t colon = text.find(':');
        // In "Speed : 1.4X" the colon is at 6 and the length is 12, so this takes 12 - 6 - 3 = 3
        // characters from position 8: "1.4". It relies on one space after the colon and one
        // character after the number.
        return text.substr(colon + 2, text.size() - colon - 3);
    }
};

TEST_F(LevelsTest, TheFourLevelsAreTheGameManagersFourScenesInOrderEachWithAMenuCard) {
    StartGame();
    const GameManager& gm = *GameManager::Instance();
    // Both counts are asserted before the loop, which indexes up to 3 in the level list and in the
    // manager.
    ASSERT_EQ(Levels().size(), 4u);
    ASSERT_EQ(gm.LevelCount(), 4);
    // The order matters: position i here is the level index used by Levels() and by the game
    // manager.
    const char* const shown[] = {"Summer", "Winter", "Autumn", "Dawn"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Levels()[i].sceneName, gm.LevelScene(i));
        // Compares the characters; a plain equality check on C strings would compare their
        // addresses.
        EXPECT_STREQ(Levels()[i].displayName, shown[i]);
        EXPECT_EQ(gm.LevelName(i), shown[i]);
        // The card's object name is built from the displayed name, for example "LevelSummer", so
        // renaming a level means renaming its card too.
        EXPECT_NE(FindInScene(std::string("Level") + shown[i]), nullptr) << "its card on the level panel";
    }
}

TEST_F(LevelsTest, EachLevelHasItsOwnArtAndTheSameControlsInTheSamePlaces) {
    std::vector<std::pair<std::string, engine::Rect>> summer;
    // Sets drop duplicates, so each reaches a size of 4 only if no two levels share that picture.
    std::set<std::string> backgrounds, grounds, chests, lamps;
    for (const LevelDefinition& level : Levels()) {
        SCOPED_TRACE(level.sceneName);
        // The scene is built directly from the definition, without going through the menu, and
        // gets the level's own scene name.
        engine::Scene& scene =
            OpenScene([&](engine::Scene& s) { BuildLevelScene(s, level); }, level.sceneName);
        StepFrames(1);
        ASSERT_EQ(&ActiveScene(), &scene) << "the controls are looked up in the active scene";
        backgrounds.insert(FindInScene("Background")->GetComponent<engine::Sprite>()->image);
        grounds.insert(FindInScene("Ground")->GetComponent<engine::Sprite>()->image);
        chests.insert(FindInScene("Chest")->GetComponent<engine::Sprite>()->image);
        lamps.insert(FindInScene("Lamp")->GetComponent<engine::Sprite>()->image);
        EXPECT_EQ(engine::Camera::Main()->clearColor, level.clearColor);
        ASSERT_NE(ObjectSpawner::Instance.Get(), nullptr);
        // Measured against the first level's tuning and not the level's own, so a level with
        // different numbers fails even if its spawner follows them faithfully.
        EXPECT_EQ(ObjectSpawner::Instance->SpawnTimer, Levels()[0].tuning.secondsBetweenDrops)
            << "one difficulty";
        EXPECT_EQ(ObjectSpawner::Instance->Speed, Levels()[0].tuning.fallSpeed) << "one difficulty";
        EXPECT_EQ(ObjectSpawner::Instance->StepScores, Levels()[0].tuning.stepScores) << "one climb";
        std::vector<std::pair<std::string, engine::Rect>> here;
        for (const char* name : Controls) {
            engine::GameObject* control = FindInScene(name);
            ASSERT_NE(control, nullptr) << name;
            here.emplace_back(name, control->GetComponent<engine::UiElement>()->CanvasRect());
        }
        // The first pass fills the reference and is then compared with itself; the later three
        // levels are the real comparison.
        if (summer.empty()) {
            summer = here;
        }
        // Both lists were filled in the order of Controls, so the same index means the same
        // control.
        for (size_t i = 0; i < here.size(); ++i) {
            EXPECT_EQ(here[i].second.center, summer[i].second.center) << here[i].first;
            EXPECT_EQ(here[i].second.size, summer[i].second.size) << here[i].first;
        }
    }
    EXPECT_EQ(backgrounds.size(), 4u);
    EXPECT_EQ(grounds.size(), 4u);
    EXPECT_EQ(chests.size(), 4u);
    EXPECT_EQ(lamps.size(), 4u);
}

// The climb as the player sees it: every step of every level shows a faster speed than the one
// before, at a higher score.
TEST_F(LevelsTest, EveryStepOfTheClimbShowsAHigherSpeed) {
    for (const LevelDefinition& level : Levels()) {
        SCOPED_TRACE(level.sceneName);
        // Starts at the second score, because each is compared with the one before it. Equal
        // neighbours fail as well, since two steps at one score would not be a climb.
        for (size_t i = 1; i < level.tuning.stepScores.size(); ++i) {
            EXPECT_LT(level.tuning.stepScores[i - 1], level.tuning.stepScores[i]) << "step " << i + 1;
        }
        OpenScene([&](engine::Scene& s) { BuildLevelScene(s, level); }, level.sceneName);
        StepFrames(1);
        ScoreManager* hud = ScoreManager::Instance();
        ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(spawner, nullptr);
        // Reaching the last threshold at once makes all steps due without playing for them. The
        // display is still expected to climb one step at a time: if it leapt to the top, the later
        // waits below would time out.
        hud->SetScore(level.tuning.stepScores.back());
        // The speed before the climb goes in first, so the comparison with the second last entry
        // is valid from the first step on.
        std::vector<double> shown{std::stod(SpeedShown(*hud))};
        for (size_t drop = 0; drop < ObjectSpawner::SpeedSteps; ++drop) {
            const std::string before = SpeedShown(*hud);
            // Any change of the text ends the wait, up or down. A drop from "1.4" to "1.3" gets
            // past this line and fails at the numeric comparison below.
            ASSERT_TRUE(StepUntil([&] { return SpeedShown(*hud) != before; }, 600)) << "step " << drop + 1;
            shown.push_back(std::stod(SpeedShown(*hud)));
            EXPECT_GT(shown.back(), shown[shown.size() - 2]) << "step " << drop + 1;
        }
    }
}

// A separate fixture, because parameterized tests need WithParamInterface; the parameter is an
// index into Levels().
class ChosenLevelTest : public GameTestFixture, public ::testing::WithParamInterface<int> {};

// The level given on the command line is chosen as the menu would choose it, and a run plays it.
TEST_P(ChosenLevelTest, APlayedRunLoadsTheChosenLevelAndPlacesTheCharacterThere) {
    const int level = GetParam();
    RegisterScenes(engine.Scenes());
    SessionSettings settings;
    // The test clicks nothing itself: these settings have to take the run from the menu into the
    // level.
    settings.pressPlay = true;
    settings.autoplay = true;
    settings.level = level;
    OpenStartupScene(engine.Scenes(), settings);
    // Stops as soon as the character exists, or after 120 steps if the level doesn't load.
    for (int i = 0; i < 120 && CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
    ASSERT_NE(CharacterController::Instance(), nullptr);
    EXPECT_EQ(GameManager::Instance()->currentLevel, level);
    // The default of -1 is no valid level, so a value that was not stored can't pass for level 0.
    EXPECT_EQ(engine.Prefs().GetInt("CurrentLevel", -1), level) << "stored as the menu's choice";
    EXPECT_EQ(ActiveScene().Name(), Levels()[level].sceneName);
    // The character has to belong to the scene now active, not merely exist somewhere.
    EXPECT_EQ(CharacterController::Instance()->Object().GetScene(), &ActiveScene());
    // 1200 frames, or 20 seconds of play, so that the autoplayer has something to report.
    StepFrames(60 * 20);
    const std::string line = AutoPlayer::Instance()->SummaryLine();
    // For level 1 this looks for "level Winter,"; the comma makes sure the name ends there.
    EXPECT_NE(line.find(std::string("level ") + Levels()[level].displayName + ","), std::string::npos)
        << line;
    EXPECT_GT(AutoPlayer::Instance()->Stats().objectsSpawned, 3) << "the level is played";
}

// One test for each index in Levels(). A fifth level would need its index added here to be
// covered.
INSTANTIATE_TEST_SUITE_P(Levels, ChosenLevelTest, ::testing::Values(0, 1, 2, 3));

TEST_F(LevelsTest, WithoutALevelOnTheCommandLineTheStoredChoiceStays) {
    // Stored before the game starts, since startup is when a level from the settings would replace
    // it. The default settings used here name none.
    engine.Prefs().SetInt("CurrentLevel", 2);
    StartGame();
    EXPECT_EQ(engine.Prefs().GetInt("CurrentLevel"), 2);
}

} // namespace
} // namespace game::test
