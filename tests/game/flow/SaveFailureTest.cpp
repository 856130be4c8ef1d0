// A game over while another program holds the preferences database: nothing may be left half done.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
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
#include <string>

namespace game::test {
namespace {

namespace fs = std::filesystem;

fs::path StoreFile() {
    const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
    return fs::temp_directory_path() /
           (std::string("cratefall-savefailure-") + info->name() + "-" + std::to_string(getpid())) /
           "preferences.db";
}

engine::EngineDef FileStoreDef(const fs::path& file) {
    engine::EngineDef def;
    def.headless = true;
    def.fixedFrameTime = 1.0 / 60.0;
    def.preferences = engine::Preferences::OpenFile(file);
    // A short wait keeps the test quick; the game's own default is two seconds.
    def.preferences->SetBusyTimeout(std::chrono::milliseconds(20));
    return def;
}

/// A second program that holds the write lock of the database until it lets go.
class SecondProgram {
public:
    explicit SecondProgram(const fs::path& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database,
                               "BEGIN IMMEDIATE; INSERT OR REPLACE INTO preferences VALUES ('x', 1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(database);
    }
    ~SecondProgram() { LetGo(); }
    SecondProgram(const SecondProgram&) = delete;
    SecondProgram& operator=(const SecondProgram&) = delete;
    void LetGo() {
        if (database != nullptr) {
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(database);
            database = nullptr;
        }
    }

private:
    sqlite3* database = nullptr;
};

class SaveFailureTest : public testing::Test {
protected:
    SaveFailureTest() : file(StoreFile()), engine(FileStoreDef(file)) { engine::Locale::SetCurrent("en_US"); }
    ~SaveFailureTest() override { fs::remove_all(file.parent_path()); }

    void OpenLevel() {
        engine.Scenes().Register("Level", [this](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);
            scores = &scene.CreateObject("Status").AddComponent<ScoreManager>();
            scene.CreateObject("Achievements").AddComponent<AchievementsManager>();
            panel = &scene.CreateObject("GameOverUI").AddComponent<GameOverPanel>();
            engine::GameObject& shown = scene.CreateObject("Panel");
            shown.SetActive(false);
            panel->Panel = &shown;
        });
        engine.Scenes().OpenFirst("Level");
        engine.Step();
    }

    fs::path file;
    engine::Engine engine;
    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    GameOverPanel* panel = nullptr;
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
}

} // namespace
} // namespace game::test
