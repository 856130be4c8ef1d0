// A mission completed in the middle of a run (the chest's three full stacks) and a run that never
// reaches its game over: left through pause and Menu, or ended by closing the game. The reward is
// paid once, and told, when the menu next opens.

#include "tests/game/flow/FileStore.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/scenes/GameScenes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace game::test {
namespace {

class OwedRewardTest : public testing::Test {
protected:
    OwedRewardTest() : file(StoreFile("cratefall-owed-")) { engine::Locale::SetCurrent("en_US"); }
    ~OwedRewardTest() override {
        game.reset();
        std::filesystem::remove_all(file.parent_path());
    }

    /// The program starts on the data in `file` and shows the main menu.
    void Launch() {
        game = std::make_unique<engine::Engine>(FileStoreDef(file));
        RegisterScenes(game->Scenes());
        OpenStartupScene(game->Scenes(), {});
        ASSERT_TRUE(Until([] { return MainMenu::Instance() != nullptr; }));
        game->Step();
    }
    /// The program ends, as closing its window ends it.
    void Close() { game.reset(); }

    bool Until(const std::function<bool()>& done) {
        for (int frame = 0; frame < 600 && !done(); ++frame) {
            game->Step();
        }
        return done();
    }
    /// Clicks the control `name`, inside `within` when given (names repeat across panels).
    void Click(std::string_view name, std::string_view within = {}) {
        engine::GameObject* control = nullptr;
        for (const auto& root : game->Scenes().Active()->Roots()) {
            engine::GameObject* from = within.empty() ? root.get() : root->FindInSubtree(within);
            if (from != nullptr && (control = from->FindInSubtree(name)) != nullptr) {
                break;
            }
        }
        ASSERT_NE(control, nullptr) << name;
        game->GetInput().ClickControl(*control);
        game->Step();
    }

    /// Plays a run with the chest's mission current and completes it as the third full stack does;
    /// answers its reward.
    int64_t CompleteTheChestsMissionInARun() {
        MissionsManager& missions = *MissionsManager::Instance();
        int32_t position = 0;
        while (position < missions.MissionCount() &&
               missions.missions[static_cast<size_t>(position)]->MissionID() !=
                   MissionsManager::FullStacksMissionId) {
            ++position;
        }
        EXPECT_LT(position, missions.MissionCount());
        missions.CurrentMission = position;
        DataSaver::UpdateProgress("", [&](SavedData& data) {
            data.CurrentMission = position;
            return true;
        });
        Click("PlayButton");
        EXPECT_TRUE(Until([] { return GameManager::Instance()->GameState() == GameManager::INGAME; }));
        GameManager::Instance()->IsMissionCompleted = true;
        missions.CompleteCurrentMission();
        return missions.PreviousMission()->Reward();
    }

    /// The menu's gold label, and the message on the information overlay when it is up.
    std::string GoldShown() { return MainMenu::Instance()->GoldText->text; }
    std::optional<std::string> Told() {
        const InformationPanel* info = InformationPanel::Instance();
        if (info == nullptr || !info->InfoPanel->ActiveSelf()) {
            return std::nullopt;
        }
        return info->InfoText->text;
    }

    std::filesystem::path file;
    std::unique_ptr<engine::Engine> game;
};

TEST_F(OwedRewardTest, LeftThroughPauseAndMenuTheRewardIsPaidOnceWhenTheMenuOpens) {
    Launch();
    const int64_t reward = CompleteTheChestsMissionInARun();
    ASSERT_GT(reward, 0);
    EXPECT_EQ(DataSaver::LoadProgress().OwedGold, reward) << "owed in the record from the moment it is done";
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500);

    Click("PauseButton");
    ASSERT_EQ(GameManager::Instance()->GameState(), GameManager::PAUSE);
    Click("MenuButton", "PausePanel");
    ASSERT_TRUE(Until([] { return MainMenu::Instance() != nullptr; }));
    game->Step();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500 + reward);
    EXPECT_FALSE(DataSaver::LoadProgress().OwedGold.has_value());
    EXPECT_EQ(GoldShown(), engine::Locale::FormatN0(500 + reward));
    EXPECT_EQ(Told(), MissionsManager::MenuRewardMessage(reward));
    EXPECT_EQ(MissionsManager::Instance()->PayCompletedMission(), std::nullopt) << "paid once";
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500 + reward);
}

TEST_F(OwedRewardTest, ClosedMidRunTheNextLaunchPaysTheRewardOnce) {
    Launch();
    const int64_t reward = CompleteTheChestsMissionInARun();
    ASSERT_GT(reward, 0);
    Close();

    Launch();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500 + reward);
    EXPECT_EQ(GoldShown(), engine::Locale::FormatN0(500 + reward));
    EXPECT_EQ(Told(), MissionsManager::MenuRewardMessage(reward));
    Close();

    Launch();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500 + reward) << "paid once";
    EXPECT_EQ(Told(), std::nullopt);
}

} // namespace
} // namespace game::test
