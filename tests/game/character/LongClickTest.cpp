/*
 * Presses the on-screen move buttons by simulated finger or key and counts the steps the character
 * makes. A press starts a routine on the button that moves the character until it sees the
 * release, and an empty-handed release leaves a blink loop running on the same button. Steps()
 * turns the body's horizontal speed back into a signed count, so steps left and right cancel out
 * and tests clear the velocity before counting afresh. Where speed can't show what is running, the
 * tests compare the scheduler's routine count instead.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/RoutineScheduler.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/character/LongClick.hpp"
#include "game/objects/ChestButton.hpp"

#include <string>

namespace game::test {
namespace {

/// One move step is worth 0.5 units per second; no damping, so the speed counts the steps.
constexpr float StepSpeed = 0.5f;

class LongClickTest : public GameTestFixture {
protected:
    void SetUp() override {
        OpenScene([this](engine::Scene& scene) {
            character = &AddCharacter(scene);
            // Gives 0.5 / 0.02 = 25, so a step that adds the acceleration times 0.02 raises the
            // speed by exactly StepSpeed.
            character->acceleration = StepSpeed / 0.02f;
            // Far above what a test reaches; a cap that took hold would swallow steps and spoil
            // the count.
            character->maxSpeed = 1000.0f;
            body = character->Object().GetComponent<engine::Body>();

            chest = &scene.CreateObject("Deposit").AddComponent<ChestButton>();

            leftButton = &scene.CreateObject("Left");
            leftButton->AddComponent<engine::UiElement>(engine::Vec2{0.1f, 0.1f},
                                                        engine::Vec2{100.0f, 100.0f});
            leftButton->AddComponent<LongClick>().moveLeft = true;
            rightButton = &scene.CreateObject("Right");
            rightButton->AddComponent<engine::UiElement>(engine::Vec2{0.9f, 0.1f},
                                                         engine::Vec2{100.0f, 100.0f});
            // moveLeft stays at its default here, which makes this the button that moves right.
            rightButton->AddComponent<LongClick>();
        });
        StepFrames(1);
    }

    engine::Input& Pointer() { return engine.GetInput(); }

    /// Move steps made so far (signed: left counts negative).
    int Steps() const { return static_cast<int>(body->Velocity().x / StepSpeed); }

    // Filled by SetUp and owned by the scene. Once a test destroys the character, body and
    // character must not be used again.
    engine::Body* body = nullptr;
    CharacterController* character = nullptr;
    ChestButton* chest = nullptr;
    engine::GameObject* leftButton = nullptr;
    engine::GameObject* rightButton = nullptr;
};

TEST_F(LongClickTest, PressAndReleaseInOneFrameMakeOneStep) {
    // Press and release both arrive before the frame runs, so the step must be made even though
    // the pointer is already up.
    Pointer().ClickControl(*rightButton);
    StepFrames(1);
    EXPECT_EQ(Steps(), 1);
    StepFrames(3);
    EXPECT_EQ(Steps(), 1);
    EXPECT_FALSE(rightButton->GetComponent<LongClick>()->pointerDown);
}

TEST_F(LongClickTest, AKeyTappedWithinOneFrameMakesOneStepAsAFingerTapDoes) {
    rightButton->AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Right});
    for (int tap = 1; tap <= 3; ++tap) {
        Pointer().KeyDown(engine::Key::Right);
        Pointer().KeyUp(engine::Key::Right);
        StepFrames(1);
        // The velocity is not cleared between taps, so the total after tap 2 is 2 and after tap 3
        // is 3.
        EXPECT_EQ(Steps(), tap);
        StepFrames(2);
        EXPECT_EQ(Steps(), tap) << "the routine ended at the end of the tap's frame";
    }
    // Held for n frames, the key gives the n + 1 steps of a held finger.
    body->SetVelocity({0.0f, 0.0f});
    Pointer().KeyDown(engine::Key::Right);
    StepFrames(4);
    Pointer().KeyUp(engine::Key::Right);
    StepFrames(1);
    EXPECT_EQ(Steps(), 5);
}

TEST_F(LongClickTest, HoldingForNFramesMakesNPlusOneSteps) {
    for (const int frames : {1, 2, 7}) {
        SCOPED_TRACE("held " + std::to_string(frames) + " frames");
        body->SetVelocity({0.0f, 0.0f});
        // The frame of the press makes two steps, one at the start of the routine and one at the
        // end of the frame. Later held frames make one each and the frame of the release none, so
        // 7 frames held give 2 + 6 = 8 steps, counted as -8 on the left button.
        Pointer().PressControl(*leftButton);
        StepFrames(frames);
        Pointer().ReleaseControl(*leftButton);
        StepFrames(1);
        EXPECT_EQ(Steps(), -(frames + 1));
        StepFrames(2);
        EXPECT_EQ(Steps(), -(frames + 1));
    }
}

TEST_F(LongClickTest, NoStepsWhileTheDepositFlies) {
    chest->MovingToChest = true;
    Pointer().PressControl(*rightButton);
    StepFrames(5);
    EXPECT_EQ(Steps(), 0);
    // The button is still held and no new press follows, so the routine must have waited out the
    // deposit's flight instead of ending.
    chest->MovingToChest = false;
    StepFrames(1); // the end of the first frame after the deposit moves again
    EXPECT_EQ(Steps(), 1);
    StepFrames(2);
    EXPECT_EQ(Steps(), 3);
    Pointer().ReleaseControl(*rightButton);
    StepFrames(1);
}

TEST_F(LongClickTest, BothButtonsHeldAtOnceEachStep) {
    // Separate pointer numbers, 1 and 2, let both buttons be down together and be released one at
    // a time.
    Pointer().PressControl(*rightButton, 1);
    Pointer().PressControl(*leftButton, 2);
    StepFrames(3);
    EXPECT_EQ(Steps(), 0); // four steps each way
    Pointer().ReleaseControl(*rightButton, 1);
    StepFrames(1);
    // The left button makes its fifth step while the released right one stays at four: 4 - 5 = -1.
    EXPECT_EQ(Steps(), -1);
    Pointer().ReleaseControl(*leftButton, 2);
    StepFrames(1);
}

TEST_F(LongClickTest, ReleaseStartsTheBlinkLoopOnlyWhenEmptyHanded) {
    for (const bool carrying : {true, false}) {
        SCOPED_TRACE(carrying ? "carrying" : "empty-handed");
        character->SetHasObject(carrying);
        Pointer().ClickControl(*rightButton);
        StepFrames(1);
        // Nothing damps the speed in this scene, so the character is brought to rest by hand
        // before the blink flag is read.
        body->SetVelocity({0.0f, 0.0f});
        StepFrames(2);
        EXPECT_EQ(character->GetBlink(), !carrying);
        character->MoveRight(); // clears the blink flag for the next round
        body->SetVelocity({0.0f, 0.0f});
        // 302 frames are just over five seconds at 60 frames a second, time for a sleeping loop to
        // wake before the next round.
        StepFrames(5 * 60 + 2);
    }
}

TEST_F(LongClickTest, TwoQuickTapsLeaveTwoBlinkLoops) {
    const size_t idle = engine.Routines().RunningCount();
    Pointer().ClickControl(*rightButton);
    StepFrames(1);
    Pointer().ClickControl(*rightButton);
    StepFrames(1);
    body->SetVelocity({0.0f, 0.0f});
    StepFrames(2);
    EXPECT_TRUE(character->GetBlink());
    // Both loops are counted above the starting number: the second tap does not end the loop left
    // by the first.
    EXPECT_EQ(engine.Routines().RunningCount(), idle + 2);
}

TEST_F(LongClickTest, SecondPressBeforeTheReleaseIsSeenKeepsOneRoutine) {
    const size_t idle = engine.Routines().RunningCount();
    Pointer().PressControl(*rightButton);
    StepFrames(1);
    // Release and press again within one frame: the running routine never sees the release.
    Pointer().ReleaseControl(*rightButton);
    Pointer().PressControl(*rightButton);
    StepFrames(1);
    // Two steps in the frame of the press and one in the next. A second routine started by the
    // second press would have added steps of its own.
    EXPECT_EQ(Steps(), 3);
    EXPECT_EQ(engine.Routines().RunningCount(),
              idle + 2); // the move routine and the character's stop routine
    Pointer().ReleaseControl(*rightButton);
    StepFrames(1);
}

TEST_F(LongClickTest, ButtonWorksAgainAfterItWasSwitchedOffWhileHeld) {
    Pointer().PressControl(*rightButton);
    StepFrames(1);
    rightButton->SetActive(false); // stops its routine with it
    StepFrames(1);
    rightButton->SetActive(true);
    // The release reaches a button whose routine is already gone, and the click below must still
    // be able to start a new one.
    Pointer().ReleaseControl(*rightButton);
    StepFrames(1);
    body->SetVelocity({0.0f, 0.0f});
    Pointer().ClickControl(*rightButton);
    StepFrames(1);
    EXPECT_EQ(Steps(), 1);
}

TEST_F(LongClickTest, BlinkLoopOnTheButtonOutlivesTheCharacter) {
    Pointer().ClickControl(*rightButton);
    StepFrames(1);
    engine::GameObject::Destroy(&character->Object());
    StepFrames(5 * 60 + 2); // the loop wakes, finds no character and ends
    // Zero covers the whole scheduler, so the character's own stop routine must be gone as well as
    // the button's loop.
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

} // namespace
} // namespace game::test
