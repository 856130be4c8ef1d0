/*
 * Drives one character through its public methods and checks the effect on its body, animator
 * flags, lives, carried stack and the score display. OpenLevel builds a dormant game manager, a
 * score display and the character, then steps one frame so that the character's start opens the
 * run. Tests of a single move step read the result without stepping further, while those about
 * routines step frames and compare the number running with a count taken beforehand. The pointers
 * in the fixture belong to the scene opened last.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/RoutineScheduler.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ScoreManager.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

/// Each move step changes the speed by 25 × 0.02 = 0.5 units per second.
constexpr float Acceleration = 25.0f;
constexpr float TopSpeed = 3.0f;

class CharacterControllerTest : public GameTestFixture {
protected:
    /// A level with a score display of three hearts and one character; `def` is the character's body.
    void OpenLevel(engine::BodyDef def) {
        // `def` is captured by value, so the builder holds its own copy of the body settings.
        OpenScene([this, def](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);

            scores = &AddScoreDisplay(scene);

            // The tests use the body, sprite and animator without a null check, so the character
            // is asked for with a body and as drawn.
            character = &AddCharacter(
                scene, {.tag = "Player", .body = def, .collider = engine::ColliderDef{}, .drawn = true});
            // Set here so that the speeds expected below do not depend on the component's own
            // defaults.
            character->acceleration = Acceleration;
            character->maxSpeed = TopSpeed;
            rigid = character->Object().GetComponent<engine::Body>();
            sprite = character->Object().GetComponent<engine::Sprite>();
            animator = character->Object().GetComponent<engine::Animator>();
        });
        StepFrames(1); // runs the character's start
    }

    int HeartsShown() const {
        int shown = 0;
        for (const auto& h : scores->Hearts) {
            shown += h->ActiveSelf() ? 1 : 0;
        }
        return shown;
    }

    // Counts every routine in the engine, not just the character's, so only the difference from an
    // earlier count means anything.
    size_t Routines() { return engine.Routines().RunningCount(); }

    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    engine::Body* rigid = nullptr;
    engine::Sprite* sprite = nullptr;
    engine::Animator* animator = nullptr;
    CharacterController* character = nullptr;
};

TEST_F(CharacterControllerTest, StartOpensTheRun) {
    OpenLevel(Weightless());
    EXPECT_EQ(manager->GameState(), GameManager::INGAME);
    EXPECT_EQ(scores->Score(), 0);
    EXPECT_EQ(HeartsShown(), 3);
    EXPECT_EQ(scores->WeightText->text, "0/10");
    EXPECT_EQ(character->FirstLifeGoneAt(), -1);
    EXPECT_EQ(character->Lifes(), 3);
    EXPECT_EQ(CharacterController::Instance(), character);
}

// `endSpeed` is the horizontal speed after exactly one move step from `startSpeed`; left is
// negative.
struct MoveCase {
    const char* name;
    float startSpeed;
    bool left;
    float endSpeed;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveStepTest : public CharacterControllerTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveStepTest, AddsOneStepAndClampsToTopSpeed) {
    const MoveCase& c = GetParam();
    OpenLevel(Weightless());
    // Set after the opening frame, and no frame is stepped before the check, so damping and
    // gravity cannot blur the result.
    rigid->SetVelocity({c.startSpeed, 0.25f});
    if (c.left) {
        character->MoveLeft();
    } else {
        character->MoveRight();
    }
    EXPECT_FLOAT_EQ(rigid->Velocity().x, c.endSpeed);
    EXPECT_FLOAT_EQ(rigid->Velocity().y, 0.25f); // the vertical speed is left alone
}

// The clamp shows where a step would overshoot: 2.9 + 0.5 = 3.4 becomes 3.0. Against the motion
// the full step counts: -3.0 + 0.5 = -2.5.
INSTANTIATE_TEST_SUITE_P(Steps, MoveStepTest,
                         ::testing::Values(MoveCase{"RightFromRest", 0.0f, false, 0.5f},
                                           MoveCase{"LeftFromRest", 0.0f, true, -0.5f},
                                           MoveCase{"RightReachesTopExactly", 2.9f, false, 3.0f},
                                           MoveCase{"RightStaysAtTop", 3.0f, false, 3.0f},
                                           MoveCase{"LeftReachesTopExactly", -2.9f, true, -3.0f},
                                           MoveCase{"RightAgainstFullLeftSpeed", -3.0f, false, -2.5f},
                                           MoveCase{"LeftAgainstRightMotion", 1.0f, true, 0.5f}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CharacterControllerTest, MoveStepsDriveSpriteAndFlags) {
    OpenLevel(Weightless());
    // Switched on first, so that the move step is seen to clear it.
    character->Blink = true;
    character->MoveLeft();
    EXPECT_FALSE(character->GetBlink());
    EXPECT_TRUE(sprite->flipX);
    EXPECT_TRUE(animator->GetBool("Walk"));
    EXPECT_FALSE(animator->GetBool("Blink"));
    EXPECT_FALSE(animator->GetBool("HasObject"));

    character->SetHasObject(true);
    character->MoveRight();
    EXPECT_FALSE(sprite->flipX);
    EXPECT_TRUE(animator->GetBool("HasObject"));
}

// Several move steps must share one routine that waits for the stop; one routine per step would
// pile up while a key is held.
TEST_F(CharacterControllerTest, OneStopRoutineUntilTheCharacterStandsStill) {
    for (const bool carrying : {false, true}) {
        SCOPED_TRACE(carrying ? "carrying" : "empty-handed");
        engine::BodyDef def = Weightless();
        def.linearDamping = 4.0f;
        // Damping alone only approaches zero. This threshold lets the speed become exactly 0,
        // which the assertion below requires.
        def.stopBelowSpeed = 0.05f;
        OpenLevel(def);
        character->SetHasObject(carrying);
        // Taken anew in each pass, because each pass opens its own scene.
        const size_t idle = Routines();
        for (int i = 0; i < 4; ++i) {
            character->MoveRight();
        }
        EXPECT_EQ(Routines(), idle + 1);
        StepFrames(2);
        character->MoveRight();
        EXPECT_EQ(Routines(), idle + 1);
        // Five seconds at 60 frames a second. From about 2.5 units per second, damping of 4 falls
        // below 0.05 in roughly one second, so the character has long stopped.
        StepFrames(300);
        ASSERT_EQ(rigid->Velocity().x, 0.0f);
        EXPECT_EQ(Routines(), idle);
        // Only a carrying character takes its standing pose; an empty-handed one waits for the blink loop.
        EXPECT_EQ(animator->GetBool("Walk"), !carrying);
        EXPECT_EQ(animator->GetBool("HasObject"), carrying);
        EXPECT_FALSE(animator->GetBool("Blink"));
    }
}

TEST_F(CharacterControllerTest, BlinkLoopRunsUntilAMoveStepClearsIt) {
    OpenLevel(Weightless());
    const size_t idle = Routines();
    // Set by hand, so that the loop is seen to clear it when it begins.
    animator->SetBool("Walk", true);
    character->StartRoutine(character->BlinkAnimation());
    // True before any frame is stepped: for a character at rest the routine runs up to its first
    // wait as soon as it is started.
    EXPECT_TRUE(character->GetBlink());
    EXPECT_FALSE(animator->GetBool("Walk"));
    EXPECT_FALSE(animator->GetBool("Blink"));
    StepFrames(5 * 60 + 2); // one turn: "Blink" on and off again within the same step
    EXPECT_FALSE(animator->GetBool("Blink"));
    EXPECT_EQ(Routines(), idle + 1);

    character->MoveRight();
    // Halts the character by hand, so the stop routine begun by MoveRight can end too and the
    // count can return to idle.
    rigid->SetVelocity({0.0f, 0.0f});
    StepFrames(5 * 60 + 2);
    // The turn that finds the loop cleared sets "Blink" and ends.
    EXPECT_TRUE(animator->GetBool("Blink"));
    EXPECT_FALSE(animator->GetBool("Walk"));
    EXPECT_FALSE(character->GetBlink());
    EXPECT_EQ(Routines(), idle);
}

// The loop may be started while the character still moves; it then holds back the blink flag and
// sets it within one frame of the stop.
TEST_F(CharacterControllerTest, BlinkLoopWaitsForTheCharacterToStop) {
    OpenLevel(Weightless());
    rigid->SetVelocity({1.0f, 0.0f});
    character->StartRoutine(character->BlinkAnimation());
    StepFrames(3);
    EXPECT_FALSE(character->GetBlink());
    rigid->SetVelocity({0.0f, 0.0f});
    StepFrames(1);
    EXPECT_TRUE(character->GetBlink());
}

TEST_F(CharacterControllerTest, RewardOneLifeUpToThree) {
    struct Case {
        int32_t lives;
        int32_t livesAfter;
        int heartsAfter; // -1: the display is not touched
    };
    // At three or more nothing is added, and a count already above the limit is kept: 5 stays 5
    // and is not cut to 3.
    const Case cases[] = {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}, {3, 3, -1}, {5, 5, -1}};
    OpenLevel(Weightless());
    for (const Case& c : cases) {
        SCOPED_TRACE("lives " + std::to_string(c.lives));
        // With the hearts hidden first, a display that was not touched shows 0, which differs from
        // one redrawn with three hearts.
        for (const auto& h : scores->Hearts) {
            h->SetActive(false);
        }
        character->SetLifes(c.lives);
        character->Reward1Life();
        EXPECT_EQ(character->Lifes(), c.livesAfter);
        EXPECT_EQ(HeartsShown(), c.heartsAfter < 0 ? 0 : c.heartsAfter);
    }
}

// With two carried, the stored height is worked out from the first object: 2.0 gives 6.5, although
// 9.0 was written. With 0, 1 or 3 carried the written value is stored as it is.
TEST_F(CharacterControllerTest, TopYSetterStacksOnTheFirstObjectWithTwoCarried) {
    struct Case {
        int32_t carried;
        float firstY;
        float topY;
        float written;
        float stored;
    };
    const Case cases[] = {
        {2, 4.5f, 4.5f, 123.0f, 9.0f}, // the value written is not used
        {2, 2.0f, 4.5f, 9.0f, 6.5f},   {3, 4.5f, 9.0f, 13.5f, 13.5f},
        {0, 4.5f, 13.5f, 4.5f, 4.5f},  {1, 4.5f, 4.5f, 7.0f, 7.0f},
    };
    OpenLevel(Weightless());
    for (const Case& c : cases) {
        SCOPED_TRACE("carried " + std::to_string(c.carried));
        // Each row sets all the inputs itself, so no row depends on what the one before it left
        // behind.
        character->TotalObjects = c.carried;
        character->FirstObjectY = c.firstY;
        character->TopObjectY = c.topY;
        character->SetTopY(c.written);
        EXPECT_FLOAT_EQ(character->TopY(), c.stored);
    }
}

// Addresses are compared, not coordinates, since two different transforms could lie at the same
// place.
TEST_F(CharacterControllerTest, PositionFallsBackToTheCharacter) {
    OpenLevel(Weightless());
    EXPECT_EQ(character->Position(), &character->PlayerPosition->GetTransform());
    engine::GameObject::Destroy(character->PlayerPosition.Get());
    // The frame lets the destruction take effect before the fallback to the character's own
    // transform is checked.
    StepFrames(1);
    EXPECT_EQ(character->Position(), &character->GetTransform());
}

} // namespace
} // namespace game::test
