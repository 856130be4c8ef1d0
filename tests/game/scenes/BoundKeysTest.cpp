// The level played with the player's own keys and controller buttons: the bound ones drive the
// controls, the ones they replaced do nothing, and keys changed on the pause panel count at once.

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/ui/Button.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Settings.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/objects/ChestButton.hpp"

#include <string_view>

namespace game::test {
namespace {
using engine::Key;

// Plays the level through simulated keys and judges the bindings by their effects: how far the
// character's x moves, whether the chest starts moving objects, and which state GameManager is in.
// SetUp binds the keys before entering the level, then switches the spawner off so that no falling
// object disturbs the measurements. One test covers those bindings, the other a key chosen on the
// pause panel in the middle of a run.
class BoundKeysTest : public GameTestFixture {
protected:
    // A run with nothing falling, after the player bound left to J, deposit to K and the controller's
    // deposit to X and its pause to Y.
    void SetUp() override {
        engine::Random::Seed(5);
        StartGame();
        ASSERT_TRUE(Settings::Bind(BoundAction::Left, Key::J));
        ASSERT_TRUE(Settings::Bind(BoundAction::Deposit, Key::K));
        // Does not undo the K bound just above: a keyboard key and a controller button for the
        // same action are held side by side, and the first test deposits with both.
        ASSERT_TRUE(Settings::Bind(BoundAction::Deposit, Key::PadX));
        ASSERT_TRUE(Settings::Bind(BoundAction::Pause, Key::PadY));
        engine.GetInput().ClickControl(*FindInScene(ui::PlayButton));
        ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 10));
        FindInScene("ObjectSpawner")->SetActive(false);
        StepFrames(2);
        ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    }
    GameManager& Gm() { return *GameManager::Instance(); }
    float X() { return CharacterController::Instance()->GetTransform().Position().x; }
    // How far holding `key` for half a second walks the character.
    float Walk(Key key) {
        // The 30 frames after the key is released let the walk come to rest, so its tail counts
        // here and not in the next call. The result is negative for a walk to the left.
        const float before = X();
        engine.GetInput().KeyDown(key);
        StepFrames(30);
        engine.GetInput().KeyUp(key);
        StepFrames(30);
        return X() - before;
    }
    // Holds Right until the deposit button lights up, for 600 frames at most. The button is read
    // again after 60 frames of settling, so walking on past the chest gives false.
    bool WalkToTheChest() {
        auto* deposit = FindInScene(ui::DepositButton)->GetComponent<engine::Button>();
        engine.GetInput().KeyDown(Key::Right);
        for (int i = 0; i < 600 && !deposit->interactable; ++i) {
            StepFrames(1);
        }
        engine.GetInput().KeyUp(Key::Right);
        StepFrames(60);
        return deposit->interactable;
    }
    // The chest is asked right after the tap, before the three further frames that separate this
    // key from the next one tried.
    bool Deposits(Key key) {
        TapKey(key);
        const bool moving = ChestButton::Instance()->MovingObjects();
        StepFrames(3);
        return moving;
    }
};

TEST_F(BoundKeysTest, TheBoundKeysAndButtonsDriveTheControlsAndTheReplacedOnesDoNothing) {
    EXPECT_LT(Walk(Key::J), -0.1f) << "J walks left";
    // An exact zero is fair only because Walk has already waited for the walk before it to stop.
    EXPECT_FLOAT_EQ(Walk(Key::A), 0.0f) << "A no longer does";
    EXPECT_LT(Walk(Key::Left), -0.1f) << "the arrow always does";
    EXPECT_LT(Walk(Key::PadLeft), -0.1f) << "so does the d-pad";
    EXPECT_GT(Walk(Key::D), 0.1f);

    ASSERT_TRUE(WalkToTheChest());
    // The replaced keys are tried before the working ones, so that no deposit started by K can be
    // taken for theirs.
    EXPECT_FALSE(Deposits(Key::Space)) << "Space was the deposit key";
    EXPECT_FALSE(Deposits(Key::PadA)) << "A on the controller was the deposit button";
    EXPECT_TRUE(Deposits(Key::K));
    EXPECT_TRUE(Deposits(Key::PadX));
    EXPECT_TRUE(Deposits(Key::Enter)) << "Enter always deposits";

    TapKey(Key::PadStart, 2);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME) << "Start was the pause button";
    TapKey(Key::PadY, 2);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    TapKey(Key::PadY, 2);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
    TapKey(Key::PadB, 2);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE) << "B backs out of play";
}

TEST_F(BoundKeysTest, KeysChangedOnThePausePanelCountAsSoonAsPlayGoesOn) {
    // SetUp changed only the controller's pause button, so Escape still pauses.
    TapKey(Key::Escape, 2);
    ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
    engine.GetInput().ClickControl(*FindInScene(ui::SettingsButton));
    StepFrames(2);
    ASSERT_TRUE(SettingsPanel::Instance()->IsOpen());
    engine.GetInput().ClickControl(*FindInScene("ControlsTab"));
    StepFrames(2);
    // The click makes this row wait for a key, and the next one pressed, L, becomes the binding
    // instead of acting on the game.
    engine.GetInput().ClickControl(*FindInScene("KeyWalk left"));
    StepFrames(2);
    TapKey(Key::L, 2);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE) << "choosing a key plays nothing on";
    // Two presses are needed: the first closes the settings and leaves the game paused, the second
    // resumes play.
    TapKey(Key::Escape, 2);
    EXPECT_FALSE(SettingsPanel::Instance()->IsOpen());
    TapKey(Key::Escape, 2);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    EXPECT_LT(Walk(Key::L), -0.1f);
    EXPECT_FLOAT_EQ(Walk(Key::J), 0.0f);
}

} // namespace
} // namespace game::test
