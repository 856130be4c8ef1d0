// The built-in player's parts on their own: the planner decides from a hand-made snapshot, and the
// sight reads the level's places from the level's objects.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Camera.hpp"
#include "game/autoplay/AutoPlanner.hpp"
#include "game/autoplay/AutoSight.hpp"
#include "game/autoplay/AutoSkill.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/OffscreenMarkers.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <cmath>
#include <functional>
#include <optional>

namespace game::test {
namespace {

// A summer level as the player sees it: the character at x 0 on the ground, nothing carried.
AutoPlanner::Snapshot Level() {
    AutoPlanner::Snapshot view;
    view.x = 0.0f;
    view.y = -1.6f;
    view.cruise = 2.0f;
    view.pull = 0.0f;
    view.stackTop = -1.38f;
    view.minX = -5.3f;
    view.maxX = 5.3f;
    view.dropLeft = -2.3f;
    view.dropRight = 2.3f;
    view.chestX = 3.5f;
    view.capacity = 10;
    return view;
}

AutoPlanner::Drop Falling(float x, float y, float speed, bool bomb = false) {
    AutoPlanner::Drop d;
    d.x = x;
    d.y = y;
    d.fallSpeed = speed;
    d.bomb = bomb;
    return d;
}

// Where the plan sends the character, and whether to the chest.
TEST(AutoPlannerTest, TheNextStepOfThePlan) {
    struct Case {
        const char* what;
        std::function<void(AutoPlanner::Snapshot&)> change;
        bool deposit;
        float target;
    };
    const Case cases[] = {
        {"a full stack goes to the chest, even past a crate it could catch",
         [](AutoPlanner::Snapshot& v) {
             v.load = 10;
             v.falling.push_back(Falling(-1.0f, 2.0f, 0.5f));
         },
         true, 3.5f - 0.3f},
        {"it walks under a crate it can reach in time (lands in about 7 s, 1.5 away)",
         [](AutoPlanner::Snapshot& v) { v.falling.push_back(Falling(1.5f, 2.0f, 0.5f)); }, false, 1.5f},
        {"with nothing to catch it waits in the middle of the spawn line",
         [](AutoPlanner::Snapshot& v) {
             v.x = -2.0f;
             v.dropLeft = -1.0f; // a spawn line off the middle of the level
             v.dropRight = 2.0f;
             v.falling.push_back(Falling(-2.0f, -1.5f, 1.0f)); // already past the top of the stack
         },
         false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutoPlanner::Snapshot view = Level();
        c.change(view);
        AutoPlanner planner;
        const AutoPlanner::Decision d = planner.Decide(view);
        EXPECT_EQ(d.deposit, c.deposit);
        EXPECT_FLOAT_EQ(d.target, c.target);
    }
}

TEST(AutoPlannerTest, ItStepsAwayFromABombComingDownOnIt) {
    AutoPlanner::Snapshot view = Level();
    view.falling.push_back(Falling(0.0f, 0.0f, 1.0f, true)); // on the head in a second and a half
    AutoPlanner planner;
    const AutoPlanner::Decision d = planner.Decide(view);
    EXPECT_GE(std::abs(d.target - 0.0f), 0.4f) << "clear of the bomb, not under it";
    EXPECT_LE(std::abs(d.target), 1.0f) << "and not further than it has to";
}

TEST(AutoPlannerTest, ItNeverAimsPastTheWalls) {
    AutoPlanner::Snapshot view = Level();
    view.x = 1.0f;
    view.minX = 0.5f; // a narrow level
    view.maxX = 1.5f;
    view.falling.push_back(Falling(1.0f, 0.0f, 1.0f, true));
    view.falling.push_back(Falling(4.0f, 2.0f, 0.3f)); // a crate beyond the right wall
    AutoPlanner planner;
    const AutoPlanner::Decision d = planner.Decide(view);
    EXPECT_GE(d.target, view.minX);
    EXPECT_LE(d.target, view.maxX);
}

// The command line's skill names, and what each changes from the balance player's play.
TEST(AutoSkillTest, TheThreeSkillsByName) {
    struct Case {
        const char* name;
        bool known;
    };
    for (const Case& c : {Case{"novice", true}, Case{"average", true}, Case{"expert", true},
                          Case{"Expert", false}, Case{"", false}, Case{"master", false}}) {
        SCOPED_TRACE(c.name);
        const std::optional<AutoSkill> skill = AutoSkill::Named(c.name);
        ASSERT_EQ(skill.has_value(), c.known);
        if (skill) {
            EXPECT_STREQ(skill->name, c.name);
        }
    }
    const AutoSkill average = AutoSkill::Average();
    const AutoSkill plain;
    EXPECT_EQ(average.reactionSeconds, plain.reactionSeconds) << "the balance player is the default";
    EXPECT_EQ(average.aimError, plain.aimError);
    EXPECT_EQ(average.reactionSeconds, 0.0) << "it sees a drop the moment it shows";
    EXPECT_EQ(average.aimError, 0.0f) << "and draws no random number for its aim";
    const AutoSkill novice = AutoSkill::Novice();
    EXPECT_GT(novice.reactionSeconds, average.reactionSeconds);
    EXPECT_GT(novice.aimError, average.aimError);
    EXPECT_LT(novice.planSteps, average.planSteps);
    const AutoSkill expert = AutoSkill::Expert();
    EXPECT_GE(expert.planSteps, average.planSteps);
    EXPECT_GE(expert.candidates, average.candidates);
}

// With only one step of foresight the planner takes the nearer crate; looking further it goes for
// the pair it can catch both of.
TEST(AutoSkillTest, AShortSightedPlannerTakesTheNearestCatchOnly) {
    AutoPlanner::Snapshot view = Level();
    view.falling.push_back(Falling(-0.6f, 0.2f, 0.5f)); // soonest, alone on the left
    view.falling.push_back(Falling(1.6f, 1.0f, 0.5f));  // a pair on the right
    view.falling.push_back(Falling(1.7f, 1.6f, 0.5f));
    AutoPlanner longSighted;
    AutoPlanner shortSighted;
    AutoSkill one = AutoSkill::Average();
    one.planSteps = 1;
    shortSighted.SetSkill(one);
    const float far = longSighted.Decide(view).target;
    const float near = shortSighted.Decide(view).target;
    EXPECT_GE(near, -0.9f);
    EXPECT_LE(near, 0.0f) << "one catch ahead: the soonest crate";
    EXPECT_NE(far, near);
}

// A short stack leaves more time to reach the next crate: with nothing falling the expert empties a
// part stack, from the near end of the chest; the average player waits for the drops with it.
TEST(AutoSkillTest, AnExpertEmptiesAPartStackAtAQuietMoment) {
    AutoPlanner::Snapshot view = Level();
    view.x = 2.0f;
    view.load = 4;
    AutoPlanner average;
    AutoPlanner expert;
    expert.SetSkill(AutoSkill::Expert());
    EXPECT_FALSE(average.Decide(view).deposit);
    const AutoPlanner::Decision d = expert.Decide(view);
    EXPECT_TRUE(d.deposit);
    EXPECT_LT(d.target, average.DepositSpot(view)) << "nearer the drops";
    view.falling.push_back(Falling(-1.5f, 0.5f, 0.5f)); // a crate it can still reach on the far side
    EXPECT_FALSE(expert.Decide(view).deposit) << "not at the cost of a catch";
}

class AutoSightTest : public GameTestFixture {
protected:
    // The real summer level with a character placed, as Play makes it.
    void OpenLevel() {
        engine::Random::Seed(3);
        SessionSettings settings;
        settings.pressPlay = true;
        StartGame(settings, 0);
        ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 120));
    }
    engine::GameObject& Root(std::string_view name) {
        engine::GameObject* found = FindInScene(name);
        if (found == nullptr) {
            ADD_FAILURE() << "no " << name << " in the level";
            throw std::runtime_error("missing object");
        }
        return *found;
    }
};

// Moved walls, a moved chest and another spawn line are what the player then plays with.
TEST_F(AutoSightTest, TheLevelsPlacesAreReadFromItsObjects) {
    OpenLevel();
    Root(places::WallLeft).GetTransform().SetLocalPosition({-3.15f, 0.5f, 0.0f}); // face at -3.0
    Root(places::WallRight).GetTransform().SetLocalPosition({2.15f, 0.5f, 0.0f}); // face at 2.0
    Root(places::Chest).GetTransform().SetLocalPosition({1.25f, -1.6f, 0.0f});
    ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
    ASSERT_NE(spawner, nullptr);
    spawner->LeftX = -1.5f;
    spawner->RightX = 0.5f;

    AutoSight sight;
    AutoPlanner::Snapshot view;
    ASSERT_TRUE(sight.Look(view, false));
    EXPECT_NEAR(view.minX, -3.0f + 0.34f, 1e-4f);
    EXPECT_NEAR(view.maxX, 2.0f - 0.34f, 1e-4f);
    EXPECT_FLOAT_EQ(view.chestX, 1.25f);
    EXPECT_FLOAT_EQ(view.dropLeft, -1.5f);
    EXPECT_FLOAT_EQ(view.dropRight, 0.5f);
}

// A slow player notices a drop only once it has been in sight for its reaction time.
TEST_F(AutoSightTest, ADropIsNoticedAfterTheReactionTime) {
    OpenLevel();
    AutoSight quick;
    AutoSight slow;
    slow.SetReaction(0.5);
    AutoPlanner::Snapshot seen;
    AutoPlanner::Snapshot late;
    ASSERT_TRUE(StepUntil(
        [&] {
            quick.Look(seen, false);
            slow.Look(late, false);
            return !seen.falling.empty();
        },
        600));
    EXPECT_TRUE(late.falling.empty()) << "just come into sight";
    StepFrames(24); // 0.4 s
    slow.Look(late, false);
    EXPECT_TRUE(late.falling.empty());
    StepFrames(8);
    slow.Look(late, false);
    EXPECT_FALSE(late.falling.empty()) << "in sight for more than half a second";
}

// It sees what a player sees in the default window: the closer picture around the character, and
// outside it only what the edge markers tell (beside it the side and the height, above it the place
// along the top). Without a marker, what falls outside the picture is out of sight, even inside the
// design view the level is laid out in.
TEST_F(AutoSightTest, ItSeesThePlayersPictureAndOutsideItOnlyTheMarkers) {
    OpenLevel();
    engine::Time::SetTimeScale(0.0f); // what falls stays where it is put, and nothing else drops
    StepFrames(1);
    engine::Camera& camera = *engine::Camera::Main();
    const float eyeY = camera.GetTransform().Position().y;
    const float x = CharacterController::Instance()->GetTransform().Position().x;
    const engine::Vec2 half = camera.ShownHalfSize(camera.ViewportFor(1280, 720));
    ASSERT_LT(half.y, camera.halfHeight) << "the default window shows a closer picture";
    const float top = layout::GroundTop - 0.16f * 2.0f * half.y + 2.0f * half.y; // ground at the bottom

    auto& above = engine::Instantiate(NormalBoxTemplate(), {x + 0.5f, top + 0.8f, 0.0f});
    ASSERT_LT(top + 0.8f, eyeY + camera.halfHeight) << "inside the design view";
    auto& inside = engine::Instantiate(NormalBoxTemplate(), {x + 1.0f, top - 1.0f, 0.0f});
    auto& beside = engine::Instantiate(BombTemplate(), {x + half.x + 1.5f, top - 1.2f, 0.0f});
    StepFrames(1);
    AutoSight sight;
    AutoPlanner::Snapshot view;
    auto seen = [&](const engine::GameObject& o) -> const AutoPlanner::Drop* {
        for (const AutoPlanner::Drop& d : view.falling) {
            if (d.object.Get() == &o) {
                return &d;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(sight.Look(view, false));
    const AutoPlanner::Drop* in = seen(inside);
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(in->marked);
    EXPECT_FLOAT_EQ(in->x, x + 1.0f);
    EXPECT_FLOAT_EQ(in->y, top - 1.0f);
    const AutoPlanner::Drop* side = seen(beside);
    ASSERT_NE(side, nullptr) << "its marker shows";
    EXPECT_TRUE(side->marked);
    EXPECT_TRUE(side->bomb);
    EXPECT_LT(side->x, x + half.x) << "only the side it is on: at the picture's edge";
    EXPECT_GT(side->x, x + half.x - 0.5f);
    EXPECT_NEAR(side->y, top - 1.2f, 1e-4f) << "and its height";
    const AutoPlanner::Drop* coming = seen(above);
    ASSERT_NE(coming, nullptr) << "its marker shows along the top";
    EXPECT_TRUE(coming->marked);
    EXPECT_FLOAT_EQ(coming->x, x + 0.5f);
    EXPECT_NEAR(coming->y, top, 0.01f) << "not its height: only that it is still above";

    engine::GameObject::Destroy(camera.Object().GetComponent<OffscreenMarkers>());
    StepFrames(1);
    ASSERT_TRUE(sight.Look(view, false));
    EXPECT_EQ(seen(above), nullptr) << "above the picture without a marker: not seen";
    EXPECT_EQ(seen(beside), nullptr) << "beside it without a marker: not seen";
    EXPECT_NE(seen(inside), nullptr);
    above.GetTransform().SetLocalPosition({x, top - 0.5f, 0.0f}); // come down into the picture
    StepFrames(1);
    ASSERT_TRUE(sight.Look(view, false));
    EXPECT_NE(seen(above), nullptr);
}

TEST_F(AutoSightTest, WithoutACharacterThereIsNothingToSeeAndTheSnapshotStays) {
    OpenScene([](engine::Scene&) {});
    AutoSight sight;
    AutoPlanner::Snapshot view;
    view.chestX = 7.0f;
    EXPECT_FALSE(sight.Look(view, false));
    EXPECT_FLOAT_EQ(view.chestX, 7.0f);
}

} // namespace
// Only pressing Play, the built-in player leaves a paused level idle: looking at it every frame
// would keep the window drawing 60 frames a second behind the pause panel.
TEST_F(AutoSightTest, OnlyPressingPlayItLetsAPausedLevelSleep) {
    OpenLevel();
    engine::GameObject* pause = FindInScene("PauseButton");
    ASSERT_NE(pause, nullptr);
    engine::Engine::Current().GetInput().ClickControl(*pause);
    StepFrames(30);
    EXPECT_GT(engine::Engine::Current().Routines().SecondsUntilDue(0.1), 0.0);
}

} // namespace game::test
