// The continue chain through the real scenes and controls: game over, the offer, the watch button,
// the rewarded advertisement and, only when it was watched to the end, one life back and play on.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "game/ObjectNames.hpp"
#include "game/ads/ContinueTicket.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/scenes/GameScenes.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <string_view>
#include <vector>

namespace game::test {
namespace {

using sdk::adkit::AdOverlay;
using sdk::test::StandInAds;

class ContinueChainTest : public GameTestFixture, public ::testing::WithParamInterface<bool> {
protected:
    /// The whole game with one network serving (the primary one, or the secondary when `secondary`).
    void Start(bool secondary) {
        sdk::adkit::AdSettings s = sdk::test::AlwaysServing();
        (secondary ? s.primary : s.secondary).fill = 0.0;
        s.secondary.placements = {"interstitialAdTolvane", "rewardedadtolvane"};
        sdk::adkit::AdSettings::Current() = s;
        engine::Random::Seed(5);
        // A returning player: the first run's lesson forgives a missed crate.
        engine.Prefs().SetInt(GameManager::FIRSTTIME, 1);
        StartGame();
        Settle();
        Settle();
        Click(ui::PlayButton);
        ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 10));
        StepFrames(2);
    }
    void Settle() { StandInAds::Settle(engine); }
    void Click(std::string_view name) {
        engine::GameObject* control = FindInScene(name);
        ASSERT_NE(control, nullptr) << name;
        engine.GetInput().ClickControl(*control);
        StepFrames(1);
    }
    GameManager& Gm() { return *GameManager::Instance(); }
    /// Standing still with one life left, the next miss ends the run.
    void LoseTheLastLife() {
        CharacterController::Instance()->SetLifes(1);
        ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::GAMEOVER; }, 60 * 60));
        StepFrames(1);
    }
    bool OfferShown() { return GameOverPanel::Instance->WatchAdPanel->ActiveSelf(); }
    /// The boxes, bombs and bonus items falling now.
    static std::vector<engine::Handle<engine::GameObject>> Falling() {
        return ObjectSpawner::Instance->ObjectsInScene;
    }
    /// Presses the watch button; the rewarded advertisement comes on screen.
    void Watch() {
        Click(ui::WatchButton);
        ASSERT_NE(AdOverlay::Showing(), nullptr);
    }
    /// Lets the advertisement on screen run `seconds`, then presses its close button.
    void WatchThenClose(double seconds) {
        ASSERT_NE(AdOverlay::Showing(), nullptr);
        StepSeconds(seconds);
        engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
        StepFrames(1);
    }

    StandInAds networks;
};

// The rewarded advertisement (3 s) is shorter than the offer's countdown (5 s): the run goes on while
// the countdown still had seconds left.
TEST_P(ContinueChainTest, WatchedToTheEndTheRunGoesOnWithOneLife) {
    Start(GetParam());
    LoseTheLastLife();
    ASSERT_TRUE(OfferShown());
    CharacterController* lost = CharacterController::Instance();
    const std::vector<engine::Handle<engine::GameObject>> falling = Falling();
    ASSERT_FALSE(falling.empty()) << "nothing was falling at game over";
    Watch();
    EXPECT_EQ(Gm().RewardedImpressionsShown, 1);
    engine.GetInput().ClickControl(*FindInScene(ui::PlayAgainButton)); // covered by the advertisement
    StepFrames(1);
    EXPECT_EQ(Gm().GameState(), GameManager::GAMEOVER);
    WatchThenClose(3.1);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
    EXPECT_EQ(CharacterController::Instance(), lost);
    EXPECT_EQ(lost->Lifes(), 1);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(GameOverPanel::Instance->Panel->ActiveSelf());
    for (const auto& object : falling) {
        EXPECT_EQ(object.Get(), nullptr) << "an object falling at game over is still in the scene";
    }
    EXPECT_TRUE(Falling().empty());
    EXPECT_FALSE(OfferShown()) << "the offer stays up over the run in play";
}

// The offer's countdown had seconds left when the run went on: what is left of it is gone.
TEST_P(ContinueChainTest, AfterAContinueTheOffersButtonsDoNothing) {
    Start(GetParam());
    LoseTheLastLife();
    Watch();
    WatchThenClose(3.1);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    Settle(); // both advertisements are ready again
    for (const char* button : {"WatchButton", "NoThanksButton"}) {
        Click(button);
        EXPECT_EQ(AdOverlay::Showing(), nullptr) << button << " showed an advertisement in play";
    }
    EXPECT_EQ(Gm().RewardedImpressionsShown, 1);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
}

TEST_P(ContinueChainTest, AfterAContinueTheNextOfferRunsItsWholeLength) {
    Start(GetParam());
    LoseTheLastLife();
    Watch();
    WatchThenClose(3.1);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    Settle();        // a new rewarded advertisement is ready
    Gm().GameOver(); // the next miss comes at once
    StepFrames(1);
    ASSERT_TRUE(OfferShown());
    StepSeconds(4.5);
    EXPECT_TRUE(OfferShown()) << "cut short by the first countdown";
    EXPECT_EQ(GameOverPanel::Instance->ADTimeRemaining->text, "0");
    StepSeconds(1.0);
    EXPECT_FALSE(OfferShown());
}

// A reward that comes for a game over the run has already left (it went on, and is now paused) pays
// nothing and does not resume.
TEST_P(ContinueChainTest, ALateRewardOutsideTheGameOverPaysNothing) {
    Start(GetParam());
    LoseTheLastLife();
    Watch();
    ASSERT_EQ(Gm().RewardedImpressionsShown, 1);
    ContinueTicket late = ContinueTicket::ForCurrentRun();
    WatchThenClose(3.1);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    CharacterController* character = CharacterController::Instance();
    ASSERT_EQ(character->Lifes(), 1);
    EXPECT_FALSE(late.Pay()) << "in play";
    EXPECT_EQ(character->Lifes(), 1);
    Click("PauseButton");
    ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_FALSE(late.Pay()) << "paused";
    EXPECT_EQ(character->Lifes(), 1);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
}

TEST_P(ContinueChainTest, ClosedEarlyTheRunStaysOver) {
    Start(GetParam());
    LoseTheLastLife();
    Click(ui::WatchButton);
    WatchThenClose(1.5);
    Settle();
    EXPECT_EQ(Gm().GameState(), GameManager::GAMEOVER);
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 0);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(GameOverPanel::Instance->Panel->ActiveSelf());
    EXPECT_EQ(Gm().RewardedImpressionsShown, 1) << "it counts all the same";
}

TEST_P(ContinueChainTest, ARunGetsTwoRewardedAdsAtMostAndPlayAgainRestoresTheOffer) {
    Start(GetParam());
    for (int shown = 1; shown <= 2; ++shown) {
        LoseTheLastLife();
        ASSERT_TRUE(OfferShown()) << shown;
        Click(ui::WatchButton);
        WatchThenClose(3.1);
        Settle();
        StepFrames(1);
        ASSERT_EQ(Gm().GameState(), GameManager::INGAME) << shown;
    }
    LoseTheLastLife();
    EXPECT_FALSE(OfferShown()) << "no third offer";
    Click(ui::PlayAgainButton);
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::INGAME; }, 10));
    LoseTheLastLife();
    EXPECT_TRUE(OfferShown());
}

TEST_P(ContinueChainTest, ARewardAfterTheRunWasLeftGivesNoLifeAndNoResume) {
    Start(GetParam());
    LoseTheLastLife();
    Click(ui::WatchButton);
    StepFrames(static_cast<int>(3.1 * 60.0));
    // The player got past the advertisement to the menu (or a late callback finds the menu open).
    Gm().ExitMatch();
    StepFrames(1);
    ASSERT_EQ(Gm().GameState(), GameManager::MENU);
    engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
    StepFrames(2);
    EXPECT_EQ(Gm().GameState(), GameManager::MENU) << "no Resume";
    Gm().PlayGame();
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::INGAME; }, 10));
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 3) << "the late life went to the next run";
}

TEST_P(ContinueChainTest, ARewardArrivingAsPlayAgainLoadsTheNextRunIsIgnored) {
    Start(GetParam());
    LoseTheLastLife();
    CharacterController* lost = CharacterController::Instance();
    Click(ui::WatchButton);
    StepFrames(static_cast<int>(3.1 * 60.0));
    GameOverPanel::Instance->PlayAgain(); // the new level is still loading in the next frame
    engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
    StepFrames(1);
    EXPECT_EQ(Gm().GameState(), GameManager::GAMEOVER) << "no Resume in the old scene";
    EXPECT_NE(CharacterController::Instance(), lost);
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::INGAME; }, 10));
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 3);
}

INSTANTIATE_TEST_SUITE_P(Networks, ContinueChainTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Secondary" : "Primary");
                         });

} // namespace
} // namespace game::test
