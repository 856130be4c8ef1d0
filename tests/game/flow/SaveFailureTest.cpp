// A game over while another program holds the preferences database: nothing may be left half done.

#include "tests/game/GameTestFixture.hpp"
#include "tests/game/flow/FileStore.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/GPGSIds.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game::test {
namespace {

namespace fs = std::filesystem;

class SaveFailureTest : public testing::Test {
protected:
    SaveFailureTest() : file(StoreFile("cratefall-savefailure-")), engine(FileStoreDef(file)) {
        engine::Locale::SetCurrent("en_US");
    }
    ~SaveFailureTest() override { fs::remove_all(file.parent_path()); }

    struct Line {
        int32_t id;
        int64_t gold;
    };
    /// A level with the game-over panel (and its mission notice), the score, a chain of `chain`, a
    /// character standing by the chest with one life, and the chest's deposit button.
    void OpenLevel(std::vector<Line> chain = {}) {
        engine.Scenes().Register("Level", [this, chain](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);
            scores = &scene.CreateObject("Status").AddComponent<ScoreManager>();
            scene.CreateObject("Achievements").AddComponent<AchievementsManager>();
            panel = &scene.CreateObject("GameOverUI").AddComponent<GameOverPanel>();
            engine::GameObject& shown = scene.CreateObject("Panel");
            shown.SetActive(false);
            panel->Panel = &shown;
            engine::GameObject& notice = scene.CreateObject("MissionCompletePanel");
            notice.SetActive(false);
            panel->MissionCompletePanel = &notice;
            panel->MissionCompleteText = &notice.AddComponent<engine::Label>();

            engine::GameObject& holder = scene.CreateObject("Missions");
            missions = &holder.AddComponent<MissionsManager>();
            for (const Line& line : chain) {
                missions->missions.emplace_back(
                    &holder.CreateChild("Mission").AddComponent<Mission>("do it", line.id, line.gold));
            }
            collected = &scene.CreateObject("Collected").AddComponent<CollectedObjects>();
            AddIdleSpawner(scene);
            character = &AddCharacter(
                scene, {.name = "Character Robot", .tag = "Player", .collider = engine::ColliderDef{}});
            character->LiftCapacity = 2;
            deposit = &scene.CreateObject("DepositButton").AddComponent<ChestButton>();
            deposit->Chest = &scene.CreateObject("Chest");
        });
        engine.Scenes().OpenFirst("Level");
        engine.Step();
        character->SetLifes(1);
    }

    /// A bomb meets the character: its last life is gone.
    void BombOnTheCharacter() {
        engine::GameObject& bomb = engine.Scenes().Active()->CreateObject("Bomb");
        bomb.tag = "Bomb";
        bomb.AddComponent<Box>().OnTriggerBegin(*character->Object().GetComponent<engine::Collider>());
    }

    /// Carries a full stack to the chest, presses the deposit button and lets the stack fly in.
    void DepositAFullStack() {
        for (int i = 0; i < character->GetLiftCapacity(); ++i) {
            engine::GameObject& box = engine.Scenes().Active()->CreateObject("Normal Box");
            box.AddComponent<Box>();
            collected->EnQueue(box);
            character->AddObject();
            character->SetHasObject(true);
        }
        deposit->PutInChest();
        for (int frame = 0; frame < 600 && deposit->MovingObjects(); ++frame) {
            engine.Step();
        }
    }

    SavedData Saved() { return DataSaver::LoadProgress(); }

    fs::path file;
    engine::Engine engine;
    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    GameOverPanel* panel = nullptr;
    MissionsManager* missions = nullptr;
    CollectedObjects* collected = nullptr;
    CharacterController* character = nullptr;
    ChestButton* deposit = nullptr;
};

TEST_F(SaveFailureTest, AGameOverThatCannotSaveStillShowsThePanelAndThePlayerGoesOn) {
    OpenLevel();
    scores->SetScore(0);
    std::string warnings;
    {
        SecondProgram other(file);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(manager->GameOver());
        warnings = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(manager->GameState(), GameManager::GAMEOVER);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(panel->Panel->ActiveSelf()) << warnings;
    // One line for each value that was not saved, each naming it.
    for (const char* key : {"\"FirstTime\"", "\"HighScore\"", GPGSIds::achievement_zero_hero}) {
        EXPECT_NE(warnings.find(key), std::string::npos) << key << " in:\n" << warnings;
    }
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << warnings;

    // The player goes on, and once the other program has let go the next game over is saved.
    manager->Resume();
    EXPECT_EQ(manager->GameState(), GameManager::INGAME);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(panel->Panel->ActiveSelf());
    scores->SetScore(120);
    testing::internal::CaptureStderr();
    manager->GameOver();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(manager->FirstTime());
    EXPECT_EQ(engine.Prefs().GetString("HighScore"), "120");

    // A run below the best has no high score to save, so a locked store costs it no line.
    manager->Resume();
    scores->SetScore(50);
    SecondProgram again(file);
    testing::internal::CaptureStderr();
    manager->GameOver();
    warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("HighScore"), std::string::npos) << warnings;
}

// The last life goes while the store is locked, in a run that completes its mission: the run still ends
// as always, each value not saved is named once, and the reward waits, owed, for a store that takes it.
TEST_F(SaveFailureTest, TheLastLifeLostWhileTheStoreIsLockedStillEndsTheRun) {
    OpenLevel({{0, 1500}, {1, 200}});
    scores->SetScore(1200);
    std::string warnings;
    {
        SecondProgram other(file);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(BombOnTheCharacter());
        warnings = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(manager->GameState(), GameManager::GAMEOVER) << warnings;
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(panel->Panel->ActiveSelf());
    EXPECT_FALSE(panel->MissionCompletePanel->ActiveSelf()) << "nothing is announced that was not paid";
    EXPECT_EQ(missions->CurrentMission, 1) << "the run did complete its mission";
    for (const char* unsaved :
         {"the completed mission and its 1500 gold", "the gold of a completed mission", "\"FirstTime\"",
          "\"HighScore\"", "the gold of this run", GPGSIds::achievement_this_is_too_easy}) {
        EXPECT_NE(warnings.find(unsaved), std::string::npos) << unsaved << " in:\n" << warnings;
    }
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 6) << warnings;
    EXPECT_EQ(Saved().Gold, 500);
    EXPECT_EQ(Saved().CurrentMission, 0);

    // Once the other program has let go, the payout stores the completion and its gold, once.
    testing::internal::CaptureStderr();
    EXPECT_EQ(missions->PayCompletedMission(), 1500);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Saved().Gold, 2000);
    EXPECT_EQ(Saved().CurrentMission, 1);
    EXPECT_EQ(missions->PayCompletedMission(), std::nullopt);
    EXPECT_EQ(Saved().Gold, 2000);
}

// The third full stack completes the chest's mission while the store is locked: the deposit still
// flies in and scores, the character is let go, and the run's end pays the mission.
TEST_F(SaveFailureTest, AFullStackDepositWhileTheStoreIsLockedStillFliesAndScores) {
    OpenLevel({{6, 300}, {0, 400}});
    DepositAFullStack();
    DepositAFullStack();
    const int64_t before = scores->Score();
    std::string warnings;
    {
        SecondProgram other(file);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(DepositAFullStack());
        warnings = testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(deposit->MovingObjects()) << "every object arrived; the character is free again";
    EXPECT_GT(scores->Score(), before) << "the stack scored";
    EXPECT_EQ(character->GetTotalObjects(), 0);
    EXPECT_TRUE(manager->IsMissionCompleted);
    EXPECT_EQ(missions->CurrentMission, 1);
    EXPECT_NE(warnings.find("the completed mission and its 300 gold"), std::string::npos) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;

    BombOnTheCharacter();
    EXPECT_EQ(manager->GameState(), GameManager::GAMEOVER);
    EXPECT_TRUE(panel->MissionCompletePanel->ActiveSelf());
    EXPECT_EQ(panel->MissionCompleteText->text, MissionsManager::RewardMessage(300));
    EXPECT_EQ(Saved().Gold, 800);
    EXPECT_EQ(Saved().CurrentMission, 1);
}

} // namespace
} // namespace game::test
