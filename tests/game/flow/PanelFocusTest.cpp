// The level's panels from the keyboard alone (a gamepad drives the same keys): the continue offer
// takes the focus while it runs, and every button of the game-over and pause panels can be reached
// and pressed.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <set>
#include <string>
#include <string_view>

namespace game::test {
namespace {

using sdk::adkit::AdOverlay;
using Names = std::set<std::string>;

// Plays the real game up to a running level, then sends only key taps to the panels and reads back
// which control holds the focus. The mouse serves just to start the level and to close some
// advertisements.
class PanelFocusTest : public GameTestFixture {
protected:
    void SetUp() override {
        sdk::adkit::AdSettings s = sdk::test::AlwaysServing();
        s.secondary.fill = 0.0;
        // The `networks` member was built before SetUp runs, so these settings replace the ones it
        // was given, and they are in place before the game starts.
        sdk::adkit::AdSettings::Current() = s;
        // A fixed seed, set before the game starts, keeps the level's random choices the same from
        // run to run.
        engine::Random::Seed(5);
        StartGame();
        sdk::test::StandInAds::Settle(engine);
        sdk::test::StandInAds::Settle(engine);
        engine::GameObject* play = FindInScene("PlayButton");
        ASSERT_NE(play, nullptr);
        engine.GetInput().ClickControl(*play);
        // The character's instance appears once the level is running, so its presence is the sign
        // that Play has taken effect.
        ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 10));
        StepFrames(2);
    }
    GameManager& Gm() { return *GameManager::Instance(); }
    // Looked up afresh on each call, because the tests move between scenes and a kept pointer
    // would outlive its canvas. Null if the scene has no canvas or the canvas has no KeyFocus.
    engine::KeyFocus* Focus() {
        engine::GameObject* canvas = FindInScene("Canvas");
        return canvas != nullptr ? canvas->GetComponent<engine::KeyFocus>() : nullptr;
    }
    // Gives "none" both without a KeyFocus and when nothing is focused, so tests compare plain
    // names and a failure prints them.
    std::string Focused() {
        const engine::GameObject* f = Focus() != nullptr ? Focus()->Focused() : nullptr;
        return f != nullptr ? f->name : "none";
    }
    /// The run ends with the offer up.
    void GameOverWithOffer() {
        Gm().GameOver();
        StepFrames(2);
        // An ASSERT in a helper leaves only the helper; the calling test carries on after it.
        ASSERT_TRUE(GameOverPanel::Instance->WatchAdPanel->ActiveSelf());
    }
    /// Every control Tab reaches from here, with the ring drawn over each.
    Names TabAround() {
        TapKey(engine::Key::Tab);
        Names seen;
        // Twelve rounds are more than twice the largest set expected, which is five, so the focus
        // comes round again and the set drops the repeats. The focus ends up wherever the last tap
        // left it, which is why tests call TabTo before they go on.
        for (int i = 0; i < 12; ++i) {
            if (Focus() == nullptr || Focus()->Focused() == nullptr || Focus()->ring.Get() == nullptr) {
                // ASSERT macros need a function that returns void, so this one records the failure
                // and returns what it has seen so far.
                ADD_FAILURE() << "no focus, or no ring to show it";
                return seen;
            }
            seen.insert(Focused());
            const engine::GameObject* ring = Focus()->ring.Get();
            EXPECT_TRUE(ring->ActiveSelf()) << Focused();
            // Only the centres are compared, so the ring may be larger than the control it
            // surrounds.
            const engine::Rect around = ring->GetComponent<engine::UiElement>()->CanvasRect();
            const engine::Rect control = Focus()->Focused()->GetComponent<engine::UiElement>()->CanvasRect();
            EXPECT_FLOAT_EQ(around.center.x, control.center.x) << Focused();
            EXPECT_FLOAT_EQ(around.center.y, control.center.y) << Focused();
            TapKey(engine::Key::Tab);
        }
        return seen;
    }
    void TabTo(std::string_view name) {
        // Taps nothing if the control already has the focus. Eight taps are enough to go once
        // round any of these panels.
        for (int i = 0; i < 8 && Focused() != name; ++i) {
            TapKey(engine::Key::Tab);
        }
        ASSERT_EQ(Focused(), name);
    }
    /// A key tap and the frame in which the focused control's click lands.
    void Press(engine::Key key) { TapKey(key, 2); }

    sdk::test::StandInAds networks{sdk::test::AlwaysServing()};
};

TEST_F(PanelFocusTest, TheOfferTakesTheFocusAndEnterWatches) {
    GameOverWithOffer();
    EXPECT_EQ(Focused(), "WatchButton");
    Press(engine::Key::Enter);
    ASSERT_NE(AdOverlay::Showing(), nullptr) << "Enter did not press +1";
    // The impression counts as soon as the advertisement is up; it has not been closed yet here.
    EXPECT_EQ(Gm().RewardedImpressionsShown, 1);
    // The game-over panel with its Play Again button lies under the offer. Time still standing at
    // 0 shows that the one Enter reached the offer alone and did not start a new run as well.
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f) << "Enter also pressed Play Again";
    StepSeconds(3.1);
    engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
    // The continue puts the same run back in play, after which the keys belong to the character
    // and no control may hold the focus.
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::INGAME; }, 10));
    EXPECT_EQ(Focused(), "none") << "nothing holds the focus in play";
}

// The second offer of a run after a continue taken from the keyboard: the first key moves the focus
// for good, so NO THANKS is reached and pressed.
TEST_F(PanelFocusTest, TheSecondOfferOfARunIsDeclinedFromTheKeyboard) {
    GameOverWithOffer();
    Press(engine::Key::Enter);
    ASSERT_NE(AdOverlay::Showing(), nullptr);
    StepSeconds(3.1);
    TapKey(engine::Key::Escape); // closes the advertisement
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::INGAME; }, 10));
    sdk::test::StandInAds::Settle(engine);
    // The run was continued, not restarted, so this is its second game over, and the offer must
    // take the focus again.
    GameOverWithOffer();
    ASSERT_EQ(Focused(), "WatchButton");
    Press(engine::Key::Down);
    // Two more frames give the offer the chance to pull the focus back to WATCH; it must stay
    // where the key put it.
    StepFrames(2);
    ASSERT_EQ(Focused(), "NoThanksButton");
    Press(engine::Key::Enter);
    EXPECT_FALSE(GameOverPanel::Instance->WatchAdPanel->ActiveSelf()) << "not declined";
    // Still the one from the first offer: declining adds nothing.
    EXPECT_EQ(Gm().RewardedImpressionsShown, 1);
}

TEST_F(PanelFocusTest, EveryButtonOfTheGameOverIsReachedAndTheOfferDeclined) {
    GameOverWithOffer();
    // While the offer is up, Tab goes round its two buttons and the three of the panel together.
    // After it is declined only those three may remain, which the second round checks.
    EXPECT_EQ(TabAround(),
              (Names{"WatchButton", "NoThanksButton", "PlayAgainButton", "WatchReplayButton", "MenuButton"}));
    TabTo("WatchButton");
    Press(engine::Key::Down);
    ASSERT_EQ(Focused(), "NoThanksButton");
    Press(engine::Key::Enter);
    EXPECT_FALSE(GameOverPanel::Instance->WatchAdPanel->ActiveSelf()) << "not declined";
    ASSERT_NE(AdOverlay::Showing(), nullptr) << "declining asks for an interstitial";
    StepSeconds(2.1);
    engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
    StepFrames(2);
    // The button that held the focus went away with the offer, so the focus has to move to a
    // control that is still shown.
    EXPECT_EQ(Focused(), "PlayAgainButton");
    EXPECT_EQ(TabAround(), (Names{"PlayAgainButton", "WatchReplayButton", "MenuButton"}));
    TabTo("PlayAgainButton");
    Press(engine::Key::Right);
    ASSERT_EQ(Focused(), "WatchReplayButton");
    Press(engine::Key::Right);
    ASSERT_EQ(Focused(), "MenuButton");
    // Space presses the focused control just as Enter does; the tests use both.
    Press(engine::Key::Space);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
}

// Walks the pause panel by arrows: right from Resume to Settings, down from Resume to Menu, then
// right along Menu, Sound and Music. A change to the panel's layout can change these neighbours.
TEST_F(PanelFocusTest, EveryButtonOfThePausePanelIsReachedAndPressed) {
    TapKey(engine::Key::Escape, 2);
    ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_EQ(Focused(), "ResumeButton");
    EXPECT_EQ(TabAround(),
              (Names{"ResumeButton", "SettingsButton", "MenuButton", "SoundToggle", "MusicToggle"}));
    TabTo("ResumeButton");
    Press(engine::Key::Right);
    ASSERT_EQ(Focused(), "SettingsButton");
    Press(engine::Key::Enter);
    ASSERT_TRUE(FindInScene(ui::SettingsPanel)->ActiveSelf());
    // The same key pauses the game and closes the settings, so one tap must do only the topmost of
    // its jobs.
    Press(engine::Key::Escape);
    EXPECT_FALSE(FindInScene(ui::SettingsPanel)->ActiveSelf()) << "Escape closes the settings first";
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE) << "and does not resume under them";
    // The focus returns to the button that opened the settings, so the player goes on from the
    // same place.
    EXPECT_EQ(Focused(), "SettingsButton");
    TabTo("ResumeButton");
    const SoundManager& sounds = *SoundManager::Instance();
    // The states are read first because the toggles flip them; the test then holds whichever way
    // the sound and music were set.
    const bool sound = sounds.SoundState();
    const bool music = sounds.MusicState();
    Press(engine::Key::Down);
    ASSERT_EQ(Focused(), "MenuButton");
    Press(engine::Key::Right);
    ASSERT_EQ(Focused(), "SoundToggle");
    Press(engine::Key::Enter);
    EXPECT_NE(sounds.SoundState(), sound);
    Press(engine::Key::Right);
    ASSERT_EQ(Focused(), "MusicToggle");
    Press(engine::Key::Space);
    EXPECT_NE(sounds.MusicState(), music);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    // Two steps back, from Music over Sound to Menu.
    Press(engine::Key::Left);
    Press(engine::Key::Left);
    ASSERT_EQ(Focused(), "MenuButton");
    Press(engine::Key::Enter);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
}

} // namespace
} // namespace game::test
