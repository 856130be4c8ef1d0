// The level played from the keyboard: taps count, panels take the keys, the character stays in view.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/scenes/GameScenes.hpp"

#include <cmath>
#include <string_view>

namespace game::test {
namespace {

// A run of the real level with nothing falling, so that only the keys decide what happens.
class KeyboardPlayTest : public GameTestFixture {
protected:
    // Brings each test to a running level. Play is clicked in the menu, the frames run until the
    // character exists, and the spawner is then switched off, which can't be done sooner because
    // it is looked up in the level's own scene.
    void SetUp() override {
        engine::Random::Seed(5);
        StartGame();
        engine.GetInput().ClickControl(Find(ui::PlayButton));
        // The wait is capped at ten frames, so a level that fails to load ends in the assertion
        // below instead of an endless loop.
        for (int i = 0; i < 10 && CharacterController::Instance() == nullptr; ++i) {
            StepFrames(1);
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use the
        // character without checking it for null.
        ASSERT_NE(CharacterController::Instance(), nullptr);
        Find("ObjectSpawner").SetActive(false);
        StepFrames(2);
        ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    }
    // Returns a reference, which can't stand for "not found". ASSERT macros don't compile in a
    // function that returns a value, so a missing object is recorded as a failure and the
    // exception then leaves the test.
    engine::GameObject& Find(std::string_view name) {
        if (engine::GameObject* hit = FindInScene(name)) {
            return *hit;
        }
        ADD_FAILURE() << "no object named " << name;
        throw std::runtime_error("missing object");
    }
    // Looks the instance up on each call, as Character() does, so that no reference is kept across
    // a change of scene. Neither checks for null; both rely on SetUp having succeeded.
    GameManager& Gm() { return *GameManager::Instance(); }
    CharacterController& Character() { return *CharacterController::Instance(); }
    float X() { return Character().GetTransform().Position().x; }
    // The frame after the release lets the game react to it before the caller looks, so Hold(key,
    // 30) takes 31 frames in all.
    void Hold(engine::Key key, int frames) {
        engine.GetInput().KeyDown(key);
        StepFrames(frames);
        engine.GetInput().KeyUp(key);
        StepFrames(1);
    }
    // Walks right until the deposit button is enabled (the chest is open).
    bool WalkToTheChest() {
        auto* deposit = Find(ui::DepositButton).GetComponent<engine::Button>();
        engine.GetInput().KeyDown(engine::Key::Right);
        // Gives up after 600 frames, ten seconds at 60 frames a second, if the button stays
        // disabled.
        for (int i = 0; i < 600 && !deposit->interactable; ++i) {
            StepFrames(1);
        }
        // Released whether or not the chest was reached, so a failed walk leaves no key down.
        engine.GetInput().KeyUp(engine::Key::Right);
        StepFrames(60); // come to rest
        // Read again after the rest, because the character may glide on after the release and the
        // button may have changed meanwhile.
        return deposit->interactable;
    }
};

TEST_F(KeyboardPlayTest, EveryQuickTapMovesAndEverySpaceTapAtTheChestDeposits) {
    // Directions alternate, so the taps don't add up to a long walk one way. The start position is
    // read anew for each key, which compares a tap with where the previous one ended.
    for (const engine::Key key : {engine::Key::Right, engine::Key::Left, engine::Key::D, engine::Key::A}) {
        const float before = X();
        TapKey(key);
        StepFrames(20);
        EXPECT_NE(X(), before) << "a tap moved nothing";
    }
    ASSERT_TRUE(WalkToTheChest());
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("tap " + std::to_string(i + 1));
        // The previous deposit has to be over before the next tap. If it were still moving, the
        // check after the tap would pass without the tap having done anything.
        ASSERT_FALSE(ChestButton::Instance()->MovingObjects());
        TapKey(engine::Key::Space);
        EXPECT_TRUE(ChestButton::Instance()->MovingObjects()) << "the tap did not deposit";
        StepFrames(3);
    }
}

TEST_F(KeyboardPlayTest, PausedTheMoveAndDepositKeysDoNothingAndEnterOrEscapeResumes) {
    TapKey(engine::Key::Escape);
    StepFrames(1);
    ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
    // Both directions are tried under the panel. The check reads the velocity and not the
    // position, since speed gathered during the pause might show only after resuming.
    Hold(engine::Key::Left, 30);
    Hold(engine::Key::Right, 20);
    EXPECT_EQ(Character().Object().GetComponent<engine::Body>()->Velocity().x, 0.0f)
        << "keys pressed under the panel moved the character";
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_FALSE(ChestButton::Instance()->MovingObjects());

    TapKey(engine::Key::Escape);
    StepFrames(1);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    // Taken after the resume: over the next 60 frames a leftover press would carry the character
    // away from here.
    const float x = X();
    StepFrames(60);
    EXPECT_NEAR(X(), x, 1e-4f) << "the character walks away with no key held";

    // Enter and Space press the focused button, Resume, and nothing under the panel.
    ASSERT_TRUE(WalkToTheChest());
    // The character now stands where the deposit button is enabled, so a key that reached through
    // the panel would start a deposit and be noticed.
    for (const engine::Key key : {engine::Key::Enter, engine::Key::Space}) {
        TapKey(engine::Key::Escape);
        StepFrames(1);
        ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
        TapKey(key, 2);
        EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
        EXPECT_FALSE(Find("PausePanel").ActiveSelf());
        EXPECT_FALSE(ChestButton::Instance()->MovingObjects())
            << "the key also pressed the covered deposit button";
    }
}

TEST_F(KeyboardPlayTest, AKeyHeldWhenThePanelOpensLetsGoOfItsButton) {
    const engine::Button& right = *Find(ui::MoveRightButton).GetComponent<engine::Button>();
    // The key goes down here and stays down while the panel opens; its release comes later, during
    // the pause. The button therefore has to let go by itself when it is covered.
    engine.GetInput().KeyDown(engine::Key::Right);
    StepFrames(10);
    ASSERT_TRUE(right.Pressed());
    TapKey(engine::Key::Escape);
    StepFrames(2);
    ASSERT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_FALSE(right.Pressed()) << "the button under the panel is still held";
    StepFrames(30);
    // Released while the panel is still open, so the resumed game sees no release of this key.
    engine.GetInput().KeyUp(engine::Key::Right);
    TapKey(engine::Key::Escape);
    // These frames let any remaining glide die out before the position is taken for the
    // comparison.
    StepFrames(60);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    const float x = X();
    StepFrames(60);
    EXPECT_NEAR(X(), x, 1e-4f) << "the character walks on with no key held";
}

TEST_F(KeyboardPlayTest, AtGameOverEnterOrSpacePlaysAgainAndEscapeGoesToTheMenu) {
    for (const engine::Key key : {engine::Key::Enter, engine::Key::Space}) {
        // Each pass ends in a newly loaded level with its own spawner, so switching it off in
        // SetUp doesn't carry over to the second key.
        Find("ObjectSpawner").SetActive(false);
        Gm().GameOver();
        StepFrames(1);
        const float x = X();
        Hold(engine::Key::Left, 20);
        // Compared exactly, without tolerance: at game over the held key must not move the
        // character at all.
        EXPECT_EQ(X(), x);
        EXPECT_EQ(Gm().GameState(), GameManager::GAMEOVER);

        TapKey(key, 2);
        EXPECT_EQ(engine::Time::TimeScale(), 1.0f) << "Play Again was pressed";
        // The new level loads over some frames, so up to ten are allowed for it, and two more
        // before its state is checked.
        for (int i = 0; i < 10 && ActiveScene().Name() != "Game"; ++i) {
            StepFrames(1);
        }
        StepFrames(2);
        ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    }

    // The loop left a running level behind, which is ended once more to try the third key.
    Gm().GameOver();
    StepFrames(1);
    TapKey(engine::Key::Escape);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    EXPECT_EQ(Gm().GameState(), GameManager::MENU);
}

// The side walls keep the whole character, art and all, inside the camera's view.
TEST_F(KeyboardPlayTest, TheCharacterStaysWhollyInViewAtBothEdges) {
    const engine::Camera& camera = *engine::Camera::Main();
    // Half the height times the aspect gives half the width: a half height of 5 and an aspect of
    // 1.5 would show 7.5 units to each side of the camera.
    const float viewHalfWidth = camera.halfHeight * camera.designAspect;
    const float camX = camera.GetTransform().Position().x;
    for (const engine::Key key : {engine::Key::Right, engine::Key::Left}) {
        SCOPED_TRACE(key == engine::Key::Right ? "right edge" : "left edge");
        Hold(key, 60 * 6);
        StepFrames(30);
        const auto* sprite = Character().Object().GetComponent<engine::Sprite>();
        // A sprite mirrored to face the other way has a negative x scale. Without the absolute
        // value the half width would be negative and the edge checks would pass too easily.
        const float scale = std::abs(Character().GetTransform().LossyScale().x);
        const float halfWidth = sprite->size.x * scale * 0.5f;
        EXPECT_LE(X() + halfWidth, camX + viewHalfWidth + 1e-3f);
        EXPECT_GE(X() - halfWidth, camX - viewHalfWidth - 1e-3f);
        // Guards against walls set too far in. With a view of 7.5 and a half width of 0.5,
        // standing flush means 7.0 from the centre, and more than 6.0 is required: a gap of less
        // than one character width.
        EXPECT_GT(std::abs(X() - camX), viewHalfWidth - 3.0f * halfWidth)
            << "the walk stopped short of the edge";
    }
}

TEST_F(KeyboardPlayTest, TheCharacterStopsWithinATenthOfASecondOfTheRelease) {
    for (const engine::Key key : {engine::Key::Right, engine::Key::Left}) {
        SCOPED_TRACE(key == engine::Key::Right ? "right" : "left");
        engine.GetInput().KeyDown(key);
        StepFrames(30); // at top speed by now
        const auto* body = Character().Object().GetComponent<engine::Body>();
        // Top speed is confirmed before the release, as a character that was barely moving would
        // stop in time without proving anything.
        ASSERT_NEAR(std::abs(body->Velocity().x), Character().GetMaxSpeed(), 0.5f);
        engine.GetInput().KeyUp(key);
        int frames = 0;
        // Counts frames until the velocity is exactly zero, giving up at 60. A body that is still
        // slowing at the sixth frame and stands at the seventh gives 7 and fails, as 6 frames of
        // 1/60 s make the tenth of a second.
        while (body->Velocity().x != 0.0f && frames < 60) {
            StepFrames(1);
            ++frames;
        }
        EXPECT_LE(frames, 6) << "still gliding " << frames << " frames (of 1/60 s) after the release";
    }
}

} // namespace
} // namespace game::test
