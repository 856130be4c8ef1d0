/*
 * Checks what the game-over panel shows, pays and offers once a run has ended. OpenLevel builds a
 * level with the score manager, the ads managers and a panel wired to its labels and hidden parts,
 * then freezes game time, as it is at a real game over. The tests set a score or open the offer,
 * step frames and read the parts back through Shown, Fill and SecondsShown. Since the time scale
 * is 0, whatever still moves in those frames, such as the countdown and the coins, must run on
 * real time. OpenLevel has to come first in each test, after any value the level should find in
 * the store.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/ads/PlayRewarded.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/flow/Settings.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/objects/ScoreManager.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace game::test {
namespace {

class GameOverPanelTest : public GameTestFixture {
protected:
    /// A level at game over after an earlier run: score manager, ad front with a primary network
    /// that has an interstitial loaded, and the panel with all its parts hidden.
    void OpenLevel() {
        // Written before the scene opens, so that the components find it from their first frame
        // on.
        engine.Prefs().SetInt(GameManager::FIRSTTIME, 1);
        OpenScene([this](engine::Scene& scene) {
            AddDormantGameManager(scene);
            scene.CreateObject("DataSaver").AddComponent<DataSaver>();
            scores = &scene.CreateObject("Status").AddComponent<ScoreManager>();
            engine::GameObject& front = scene.CreateObject("Ads");
            ads = &front.AddComponent<AdsManager>();
            front.CreateChild("GoogleAdsManager").AddComponent<GoogleAdsManager>();
            panel = &scene.CreateObject("GameOverUI").AddComponent<GameOverPanel>();
            panel->Panel = &Hidden(scene, "Panel");
            panel->WatchAdPanel = &Hidden(scene, "WatchAdPanel");
            panel->MissionCompletePanel = &Hidden(scene, "MissionCompletePanel");
            panel->NewHighScore = &Hidden(scene, "NewHighScore");
            panel->ScoreText = &scene.CreateObject("ScoreText").AddComponent<engine::Label>();
            panel->ADTimeRemaining = &scene.CreateObject("ADTimeRemaining").AddComponent<engine::Label>();
            panel->MissionCompleteText =
                &scene.CreateObject("MissionCompleteText").AddComponent<engine::Label>();
            panel->timerFill = &scene.CreateObject("TimerFill").AddComponent<engine::Image>();
            engine::GameObject& gold = Hidden(scene, "RunGold");
            gold.AddComponent<engine::UiElement>();
            panel->RunGold = &gold;
            panel->RunGoldText = &scene.CreateObject("RunGoldText").AddComponent<engine::Label>();
            engine::GameObject& over = scene.CreateObject("CoinBurst");
            over.AddComponent<engine::UiElement>().stretch = true;
            burst = &over.AddComponent<CoinBurst>();
        });
        StepFrames(1);
        // Comes after the first frame, in which the ads managers start, and before the freeze, so
        // that loading does not depend on frozen time.
        sdk::test::StandInAds::Settle(engine);
        // As at game over: game time stands still while the panel is up.
        engine::Time::SetTimeScale(0.0f);
    }

    // Makes a part that starts switched off, so that finding it on means the panel showed it.
    static engine::GameObject& Hidden(engine::Scene& scene, const std::string& name) {
        engine::GameObject& object = scene.CreateObject(name);
        object.SetActive(false);
        return object;
    }

    bool Shown(const engine::Handle<engine::GameObject>& object) const { return object->ActiveSelf(); }
    float Fill() const { return panel->timerFill->fillAmount; }
    std::string SecondsShown() const { return panel->ADTimeRemaining->text; }

    /// True while an interstitial covers the screen.
    static bool InterstitialShown() { return sdk::adkit::AdOverlay::Showing() != nullptr; }

    sdk::test::StandInAds networks{sdk::test::AlwaysServing()};
    ScoreManager* scores = nullptr;
    AdsManager* ads = nullptr;
    GameOverPanel* panel = nullptr;
    CoinBurst* burst = nullptr;
};

TEST_F(GameOverPanelTest, InstanceIsTheLevelsPanel) {
    OpenLevel();
    EXPECT_EQ(GameOverPanel::Instance.Get(), panel);
}

struct MarkCase {
    const char* name;
    // Without a value the key is not written at all, which stands for a player who has no high
    // score yet.
    std::optional<const char*> stored;
    int64_t score;
    bool mark;
    const char* storedAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

class NewHighScoreMarkTest : public GameOverPanelTest, public ::testing::WithParamInterface<MarkCase> {};

// The mark must be decided before the new high score is stored. With 5000 stored and a score of
// 5001, a comparison made afterwards would find 5001 against 5001 and show no mark. The stored
// text is written ahead of OpenLevel so that the level starts with it.
TEST_P(NewHighScoreMarkTest, MarkIsDecidedAgainstTheOldHighScore) {
    const MarkCase& c = GetParam();
    if (c.stored) {
        engine.Prefs().SetString("HighScore", *c.stored);
    }
    OpenLevel();
    scores->SetScore(c.score);
    panel->ShowPanel();
    EXPECT_EQ(Shown(panel->NewHighScore), c.mark);
    EXPECT_TRUE(Shown(panel->Panel));
    EXPECT_EQ(engine.Prefs().GetString("HighScore"), c.storedAfter);
}

// Only a strictly higher score earns the mark. Having no stored value counts as 0, so a first
// score of 1 is marked and a first score of 0 is not, though "0" is stored. Text that is no number
// does not block a new high score: 30 replaces it.
INSTANTIATE_TEST_SUITE_P(Scores, NewHighScoreMarkTest,
                         ::testing::Values(MarkCase{"EqualGetsNoMark", "5000", 5000, false, "5000"},
                                           MarkCase{"OneMoreGetsTheMark", "5000", 5001, true, "5001"},
                                           MarkCase{"LowerGetsNoMark", "5000", 20, false, "5000"},
                                           MarkCase{"FirstRunAboveZero", std::nullopt, 1, true, "1"},
                                           MarkCase{"FirstRunAtZero", std::nullopt, 0, false, "0"},
                                           MarkCase{"DamagedStoredText", "#?", 30, true, "30"}),
                         [](const ::testing::TestParamInfo<MarkCase>& info) {
                             // GoogleTest builds the test's full name from this, so each name must
                             // be unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(GameOverPanelTest, ScoreIsShownWithGroupSeparators) {
    OpenLevel();
    scores->SetScore(1'234'567);
    panel->ShowPanel();
    EXPECT_EQ(panel->ScoreText->text, "Score : 1,234,567");
}

TEST_F(GameOverPanelTest, ARunIsPaidGoldForItsScoreOnceEvenWhenItIsContinued) {
    OpenLevel();
    const int64_t before = DataSaver::LoadProgress().Gold;
    // The figures fit one gold for each full 500 points: 10,499 gives 20, and 10,999 gives 21, of
    // which 20 has already been paid, so the second showing adds 1.
    scores->SetScore(10'499);
    panel->ShowPanel();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + 20);
    EXPECT_TRUE(Shown(panel->RunGold));
    EXPECT_EQ(panel->RunGoldText->text, "+20 gold");
    EXPECT_GT(burst->InFlight(), 0u) << "coins fly when gold is paid";

    // A continue keeps the score: the next game over pays only for what the run added since.
    panel->HidePanel();
    scores->SetScore(10'999);
    panel->ShowPanel();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + 21);
    EXPECT_EQ(panel->RunGoldText->text, "+1 gold");
    panel->HidePanel();
    // Same score, third showing: nothing is left to pay, so the gold line has to be hidden again
    // rather than keep its "+1 gold".
    panel->ShowPanel();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + 21) << "the same score was paid twice";
    EXPECT_FALSE(Shown(panel->RunGold));

    StepFrames(90); // the coins fall away on real time although the game's stands still
    EXPECT_EQ(burst->InFlight(), 0u);
}

TEST_F(GameOverPanelTest, CalmMotionSendsNoCoinsButStillPays) {
    OpenLevel();
    Settings::SetReducedMotion(true);
    const int64_t before = DataSaver::LoadProgress().Gold;
    scores->SetScore(5'000);
    panel->ShowPanel();
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + 10);
    EXPECT_EQ(burst->InFlight(), 0u);
}

TEST_F(GameOverPanelTest, OfferCountsDownInRealTimeAndHidesItself) {
    OpenLevel();
    panel->ShowAdPanel();
    EXPECT_TRUE(Shown(panel->WatchAdPanel));
    EXPECT_EQ(SecondsShown(), "5");
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    StepFrames(150); // 2.5 s of real time with the game frozen
    EXPECT_EQ(SecondsShown(), "2");
    EXPECT_NEAR(Fill(), 0.5f, 0.02f);
    // The offer lasts 5 s, or 300 frames. The seconds are rounded down, so 2.5 s left reads "2".
    // After 150 + 145 = 295 frames it must still be up, and 10 frames later, at 305, it must be
    // gone.
    StepFrames(145);
    EXPECT_TRUE(Shown(panel->WatchAdPanel));
    StepFrames(10);
    EXPECT_FALSE(Shown(panel->WatchAdPanel));
    EXPECT_EQ(SecondsShown(), "0");
    // Running out leaves the fill just below full and asks for no interstitial.
    EXPECT_GT(Fill(), 0.98f);
    EXPECT_LE(Fill(), 1.0f);
    EXPECT_FALSE(InterstitialShown());
}

TEST_F(GameOverPanelTest, DecliningEmptiesTheFillHidesTheOfferAndAsksForAnInterstitial) {
    OpenLevel();
    panel->ShowAdPanel();
    // One second of five fills about 0.2, so the drop to 0 after declining is a real change.
    StepFrames(60);
    ASSERT_GT(Fill(), 0.1f);
    panel->HideAdPanel();
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_FALSE(Shown(panel->WatchAdPanel));
    EXPECT_TRUE(InterstitialShown());
    // Noted after declining and compared half a second later: a countdown still running would
    // change the text or fill the image again.
    const std::string shown = SecondsShown();
    StepFrames(30);
    EXPECT_FLOAT_EQ(Fill(), 0.0f); // the countdown is over for good
    EXPECT_EQ(SecondsShown(), shown);
}

// The run goes on (a rewarded advertisement shorter than the countdown paid out): nothing of the
// game over may stay on screen over the run in play.
TEST_F(GameOverPanelTest, HidingThePanelEndsTheOfferAndTheNotice) {
    OpenLevel();
    panel->ShowMissionCompletePanel();
    panel->ShowPanel();
    panel->ShowAdPanel();
    // Three of the five seconds, so the offer is still up and HidePanel is what ends it, not the
    // countdown.
    StepFrames(180);
    ASSERT_TRUE(Shown(panel->WatchAdPanel));
    panel->HidePanel();
    EXPECT_FALSE(Shown(panel->Panel));
    EXPECT_FALSE(Shown(panel->WatchAdPanel));
    EXPECT_FALSE(Shown(panel->MissionCompletePanel));
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    const std::string shown = SecondsShown();
    StepFrames(30);
    EXPECT_EQ(SecondsShown(), shown) << "the countdown goes on";
    // Unlike HideAdPanel, which declines the offer, HidePanel lets the run go on and so must not
    // bring up an interstitial.
    EXPECT_FALSE(InterstitialShown());
}

TEST_F(GameOverPanelTest, ANewOfferRunsItsWholeLengthWhateverWasLeftOfTheLastOne) {
    OpenLevel();
    panel->ShowAdPanel();
    // Two seconds pass before the offer is opened again. Had the first countdown gone on, it would
    // end 180 frames into the second offer; the checks at 150 and 295 frames show that the new one
    // starts from the full 5 s and is not cut short.
    StepFrames(120);
    panel->ShowAdPanel();
    EXPECT_EQ(SecondsShown(), "5");
    StepFrames(150);
    EXPECT_EQ(SecondsShown(), "2");
    EXPECT_NEAR(Fill(), 0.5f, 0.02f);
    StepFrames(145);
    EXPECT_TRUE(Shown(panel->WatchAdPanel)) << "cut short by the earlier countdown";
    StepFrames(10);
    EXPECT_FALSE(Shown(panel->WatchAdPanel));
}

// An offer left up over a run in play: its buttons must neither show an interstitial over the
// running game nor start a rewarded advertisement that uses up a continue and pays nothing.
class OfferInPlayTest : public GameOverPanelTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OfferInPlayTest, TheOffersButtonsDoNothing) {
    const bool paused = GetParam();
    OpenLevel();
    GameManager& gm = *GameManager::Instance();
    gm.StartTimer();
    if (paused) {
        gm.Pause();
    }
    // Makes sure that an advertisement could be played, so that nothing happening below is due to
    // the state of the game and not to an empty network.
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    panel->ShowAdPanel();
    StepFrames(30);
    panel->HideAdPanel();
    PlayRewarded().PlayRewardedAd(0);
    StepFrames(1);
    EXPECT_FALSE(InterstitialShown()) << "an advertisement over the run in play";
    EXPECT_EQ(gm.RewardedImpressionsShown, 0);
    // The buttons must leave the state alone too: a paused run stays paused and a running one
    // keeps running.
    EXPECT_EQ(gm.GameState(), paused ? GameManager::PAUSE : GameManager::INGAME);
}

INSTANTIATE_TEST_SUITE_P(States, OfferInPlayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Paused" : "InPlay");
                         });

TEST_F(GameOverPanelTest, OfferWithoutLengthEndsAtOnce) {
    OpenLevel();
    for (const float length : {0.0f, -3.0f}) {
        // The length is read when the offer is shown, so it can be changed on an open level. Zero
        // and negative lengths must end the offer within two frames.
        panel->AdPanelTimer = length;
        panel->ShowAdPanel();
        StepFrames(2);
        EXPECT_FALSE(Shown(panel->WatchAdPanel)) << length;
    }
}

TEST_F(GameOverPanelTest, MissionCompleteNoticeShowsItsMessage) {
    OpenLevel();
    // Set while the notice is still hidden; showing it must keep the text.
    panel->SetMissionCompleteText("Congratulations you have earned 1500 gold on completing mission");
    panel->ShowMissionCompletePanel();
    EXPECT_TRUE(Shown(panel->MissionCompletePanel));
    EXPECT_EQ(panel->MissionCompleteText->text,
              "Congratulations you have earned 1500 gold on completing mission");
}

TEST_F(GameOverPanelTest, PlayAgainWithoutGameManagerDoesNothing) {
    OpenLevel();
    panel->PlayAgain();
    StepFrames(1);
    // Had a level been loaded in its place, Instance would no longer be this panel.
    EXPECT_EQ(GameOverPanel::Instance.Get(), panel);
}

} // namespace
} // namespace game::test
