// What the player sees and feels when a crate lands or a bomb hits, in the real level: the picture
// moves, and only the picture; everything the rules read stays as it was.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Template.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/Settings.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/objects/HitFeedback.hpp"
#include "game/objects/LandingSquash.hpp"
#include "game/scenes/SceneBuilders.hpp"

namespace game::test {
namespace {

class FeedbackTest : public GameTestFixture {
protected:
    void Play() {
        // A fixed seed makes every run draw the same random numbers, so the level plays out the
        // same way each time.
        engine::Random::Seed(5);
        StartGame();
        engine.GetInput().ClickControl(*FindInScene(ui::PlayButton));
        // The character appears some frames after the click, so its instance is polled for up to
        // 10 frames before the ASSERT gives up.
        for (int i = 0; i < 10 && CharacterController::Instance() == nullptr; ++i) {
            StepFrames(1);
        }
        ASSERT_NE(CharacterController::Instance(), nullptr);
        // With the spawner switched off, what a test drops is the only thing falling, so a lost
        // life or a caught crate can be put down to it.
        FindInScene("ObjectSpawner")->SetActive(false);
        StepFrames(2);
    }
    // Drops `what` straight onto the character's head and waits until it arrives.
    void DropOnTheCharacter(const engine::Template& what) {
        const engine::Vec3 at = CharacterController::Instance()->GetTransform().Position();
        // Spawned 2.5 above the character and at the same x, so it falls straight down. The call
        // returns at once; the tests then step frames until the life count or the carried count
        // changes.
        engine::GameObject& dropped = engine::Instantiate(what, {at.x, at.y + 2.5f, 0.0f});
        dropped.GetComponent<engine::Body>()->SetVelocity({0.0f, -2.0f}); // as the spawner pushes it
    }
    engine::Vec3 CameraAt() { return engine::Camera::Main()->GetTransform().Position(); }
    // The jolt is a field of its own beside the camera's position, which lets the test see the
    // view shake while the position stays fixed.
    engine::Vec2 Jolt() { return engine::Camera::Main()->shake; }
};

TEST_F(FeedbackTest, ABombHitFlashesAndShakesTheViewThenPutsItBackExactly) {
    for (const bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "calm motion" : "full motion");
        // Set before Play, so the choice is already in force when the level starts.
        Settings::SetReducedMotion(calm);
        Play();
        const engine::Vec3 still = CameraAt();
        HitFeedback* feedback = HitFeedback::Instance.Get();
        ASSERT_NE(feedback, nullptr);
        DropOnTheCharacter(BombTemplate());
        bool shook = false;
        bool flashed = false;
        // Ends on the frame in which the life is lost, so the six frames sampled below directly
        // follow the hit.
        for (int i = 0; i < 120 && CharacterController::Instance()->Lifes() == 3; ++i) {
            StepFrames(1);
        }
        ASSERT_EQ(CharacterController::Instance()->Lifes(), 2) << "the bomb never hit";
        for (int i = 0; i < 6; ++i) {
            StepFrames(1);
            // Remembers whether any of the frames was jolted, since a single frame in the middle
            // of a shake may happen to be at zero. The flash is gathered in the same way, and with
            // calm motion neither may appear.
            shook = shook || Jolt().x != 0.0f || Jolt().y != 0.0f;
            EXPECT_TRUE(CameraAt() == still) << "the camera's place is never moved";
            flashed = flashed || feedback->flash->Object().ActiveSelf();
        }
        EXPECT_EQ(shook, !calm);
        EXPECT_EQ(flashed, !calm);
        StepFrames(40);
        // Compared with exactly zero, because a small leftover would shift the view for the rest
        // of the run.
        EXPECT_TRUE(Jolt().x == 0.0f && Jolt().y == 0.0f) << "the view must come back exactly";
        EXPECT_FALSE(feedback->flash->Object().ActiveSelf()) << "a clear flash layer is not drawn";
    }
}

TEST_F(FeedbackTest, ACaughtCrateSquashesItsPictureOnlyAndSpringsBack) {
    Play();
    DropOnTheCharacter(NormalBoxTemplate());
    CharacterController& character = *CharacterController::Instance();
    for (int i = 0; i < 120 && character.GetTotalObjects() == 0; ++i) {
        StepFrames(1);
    }
    ASSERT_EQ(character.GetTotalObjects(), 1);
    engine::GameObject* caught = nullptr;
    // A caught crate becomes a child of the character, and the LandingSquash component is what
    // tells it from the other children.
    for (const auto& child : character.Object().GetTransform().Children()) {
        if (child->Object().GetComponent<LandingSquash>() != nullptr) {
            caught = &child->Object();
        }
    }
    ASSERT_NE(caught, nullptr) << "the caught crate did not squash";
    const LandingSquash& squash = *caught->GetComponent<LandingSquash>();
    // Recorded while the crate is still squashed, so the exact comparison after 30 frames also
    // shows that the effect did not displace it.
    const engine::Vec3 placed = caught->GetTransform().LocalPosition();
    EXPECT_TRUE(squash.Squashed());
    StepFrames(30);
    EXPECT_FALSE(squash.Squashed());
    EXPECT_TRUE(caught->GetTransform().LocalPosition() == placed) << "the stack's positions are the rules'";
    const engine::Sprite& sprite = *caught->GetComponent<engine::Sprite>();
    // Calling the template itself builds a second crate that has never landed; its sprite size is
    // the reference the caught one must return to without any rounding left over.
    const auto fresh = NormalBoxTemplate()();
    EXPECT_EQ(sprite.size.x, fresh->GetComponent<engine::Sprite>()->size.x);
    EXPECT_EQ(sprite.size.y, fresh->GetComponent<engine::Sprite>()->size.y);
}

} // namespace
} // namespace game::test
