// The first run after a first start teaches: a hint names the controls until the player has moved
// and caught, no bomb falls before the first deposit, and one crate at a time drops near the
// character. Any later run plays by the usual rules.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "game/ObjectNames.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/FirstRunHint.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/scenes/GameScenes.hpp"

#include <cmath>
#include <vector>

namespace game::test {
namespace {

class FirstRunTest : public GameTestFixture {
protected:
    // Play from the menu; `firstStart` false means a run has ended before on this device.
    void Play(bool firstStart) {
        if (!firstStart) {
            engine.Prefs().SetInt(GameManager::FIRSTTIME, 1);
        }
        engine::Random::Seed(5);
        StartGame();
        engine.GetInput().ClickControl(*FindInScene(ui::PlayButton));
        ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 60));
        StepFrames(2);
    }

    struct Dropped {
        bool bomb;
        float x;      // where it started
        float aboutX; // where the character stood then
    };
    // Steps until `count` more drops have come, taking each away as it appears (as if caught), so
    // nothing reaches the ground.
    std::vector<Dropped> Drops(int count) {
        std::vector<Dropped> seen;
        ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
        for (int frame = 0; frame < 60 * 60 && static_cast<int>(seen.size()) < count; ++frame) {
            engine.Step();
            for (const auto& h : std::vector(spawner->ObjectsInScene)) {
                if (engine::GameObject* o = h.Get(); o != nullptr && !o->IsDestroyed()) {
                    seen.push_back({o->CompareTag(tags::Bomb), o->GetTransform().Position().x,
                                    CharacterController::Instance()->GetTransform().Position().x});
                    spawner->RemoveFromObjectsInScene(*o);
                    engine::GameObject::Destroy(o);
                }
            }
        }
        EXPECT_EQ(static_cast<int>(seen.size()), count);
        return seen;
    }
    FirstRunHint* Hint() { return FindInScene("Canvas")->GetComponent<FirstRunHint>(); }
};

TEST_F(FirstRunTest, TheHintShowsUntilThePlayerHasMovedAndCaught) {
    Play(true);
    ASSERT_NE(Hint(), nullptr);
    EXPECT_TRUE(Hint()->Showing());
    engine.GetInput().PressControl(*FindInScene(ui::MoveRightButton));
    StepFrames(30);
    engine.GetInput().ReleaseControl(*FindInScene(ui::MoveRightButton));
    StepFrames(2);
    EXPECT_TRUE(Hint()->Showing()) << "moved, nothing caught yet";
    CharacterController::Instance()->AddObject();
    StepFrames(1);
    EXPECT_FALSE(Hint()->Showing()) << "moved and caught";
    CharacterController::Instance()->RemoveAllObjects();
    StepFrames(1);
    EXPECT_FALSE(Hint()->Showing()) << "gone for good";
}

TEST_F(FirstRunTest, CatchingFirstStillWaitsForAMove) {
    Play(true);
    CharacterController::Instance()->AddObject();
    StepFrames(2);
    EXPECT_TRUE(Hint()->Showing());
}

TEST_F(FirstRunTest, UntilTheFirstDepositNoBombFallsAndCratesDropNearTheCharacter) {
    Play(true);
    const ObjectSpawner& spawner = *ObjectSpawner::Instance.Get();
    for (const Dropped& d : Drops(30)) {
        EXPECT_FALSE(d.bomb);
        EXPECT_LE(std::abs(d.x - d.aboutX), spawner.FirstRunReach + 1e-4f);
    }
    ChestButton::Instance()->MovedObjects = 1; // a deposit has arrived in the chest
    int bombs = 0;
    float farthest = 0.0f;
    for (const Dropped& d : Drops(30)) {
        bombs += d.bomb ? 1 : 0;
        farthest = std::max(farthest, std::abs(d.x - d.aboutX));
    }
    EXPECT_GT(bombs, 0) << "after the first deposit the usual drops";
    EXPECT_GT(farthest, spawner.FirstRunReach);
}

TEST_F(FirstRunTest, DuringTheLessonACrateDropsOnlyOnceTheOneBeforeIsGone) {
    Play(true);
    ObjectSpawner& spawner = *ObjectSpawner::Instance.Get();
    ASSERT_TRUE(StepUntil([&] { return !spawner.ObjectsInScene.empty(); }, 600));
    StepFrames(static_cast<int>(1.5f * 60 * spawner.SpawnTimer)); // more than a gap, still falling
    EXPECT_EQ(spawner.ObjectsInScene.size(), 1u) << "the next waits";
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 3);
    Drops(1); // taken away
    EXPECT_TRUE(StepUntil([&] { return !spawner.ObjectsInScene.empty(); }, 3)) << "then it comes at once";
}

// A new player who presses nothing: the crates land on the head until the stack is full, then the
// hint shows the way to the chest and nothing more falls that could be missed.
TEST_F(FirstRunTest, ARunLeftAloneKeepsItsLivesAMinuteAndReachesTheDepositStep) {
    Play(true);
    EXPECT_EQ(Hint()->Shown(), FirstRunHint::Step::Move);
    CharacterController& me = *CharacterController::Instance();
    bool deposit = false;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        engine.Step();
        deposit = deposit || Hint()->Shown() == FirstRunHint::Step::ToChest;
    }
    EXPECT_EQ(me.Lifes(), 3);
    EXPECT_EQ(me.GetTotalObjects(), me.GetLiftCapacity()) << "every crate came down on the stack";
    EXPECT_TRUE(deposit);
    EXPECT_EQ(GameManager::Instance()->GameState(), GameManager::INGAME);
    // Left alone past the lesson's patience, the run is the usual one and ends.
    EXPECT_TRUE(StepUntil([] { return GameManager::Instance()->GameState() == GameManager::GAMEOVER; },
                          60 * static_cast<int>(ObjectSpawner::Instance->FirstRunPatience + 30.0f)));
}

TEST_F(FirstRunTest, ACrateMissedDuringTheLessonCostsNoLife) {
    Play(true);
    ObjectSpawner& spawner = *ObjectSpawner::Instance.Get();
    ASSERT_TRUE(StepUntil([&] { return !spawner.ObjectsInScene.empty(); }, 60 * 10));
    const engine::Handle<engine::GameObject> crate = spawner.ObjectsInScene.front();
    engine.GetInput().PressControl(*FindInScene(ui::MoveLeftButton)); // walks away from it
    ASSERT_TRUE(StepUntil([&] { return crate.Get() == nullptr || crate->IsDestroyed(); }, 60 * 20));
    engine.GetInput().ReleaseControl(*FindInScene(ui::MoveLeftButton));
    EXPECT_EQ(CharacterController::Instance()->GetTotalObjects(), 0) << "it was missed";
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 3);
}

// The steps follow what the player has done; at the chest the hint names the deposit button.
TEST_F(FirstRunTest, TheHintTeachesMoveCatchThenTheChest) {
    Play(true);
    CharacterController& me = *CharacterController::Instance();
    engine::Input& input = engine.GetInput();
    input.PressControl(*FindInScene(ui::MoveRightButton));
    StepFrames(30);
    input.ReleaseControl(*FindInScene(ui::MoveRightButton));
    StepFrames(2);
    EXPECT_EQ(Hint()->Shown(), FirstRunHint::Step::Catch);
    while (me.GetTotalObjects() < me.GetLiftCapacity()) {
        me.AddObject();
    }
    StepFrames(1);
    ASSERT_EQ(Hint()->Shown(), FirstRunHint::Step::ToChest);
    ASSERT_TRUE(StepUntil(
        [&] {
            const bool lit = FindInScene(ui::DepositButton)->GetComponent<engine::Button>()->interactable;
            input.ReleaseControl(*FindInScene(ui::MoveLeftButton));
            input.ReleaseControl(*FindInScene(ui::MoveRightButton));
            if (!lit) {
                input.PressControl(*FindInScene(Hint()->ChestX < me.GetTransform().Position().x
                                                    ? ui::MoveLeftButton
                                                    : ui::MoveRightButton));
            }
            return lit;
        },
        60 * 20));
    StepFrames(2);
    EXPECT_EQ(Hint()->Shown(), FirstRunHint::Step::PutIn);
    input.ClickControl(*FindInScene(ui::DepositButton));
    StepFrames(2);
    EXPECT_FALSE(Hint()->Showing()) << "deposited: the lesson is over";
}

// Played with the move buttons as a new player would: catch three crates, then miss one by walking
// away, then stand still. However the player plays, crates keep coming at the usual pace.
TEST_F(FirstRunTest, TheLessonKeepsDroppingWhetherThePlayerCatchesMissesOrStands) {
    Play(true);
    CharacterController& me = *CharacterController::Instance();
    ObjectSpawner& spawner = *ObjectSpawner::Instance.Get();
    engine::Input& input = engine.GetInput();
    engine::GameObject& left = *FindInScene(ui::MoveLeftButton);
    engine::GameObject& right = *FindInScene(ui::MoveRightButton);
    const auto steer = [&](float towards) {
        const float at = me.GetTransform().Position().x;
        input.ReleaseControl(left);
        input.ReleaseControl(right);
        if (std::abs(towards - at) > 0.05f) {
            input.PressControl(towards < at ? left : right);
        }
    };
    // The crate falling now, if any.
    const auto falling = [&]() -> engine::GameObject* {
        for (const auto& h : spawner.ObjectsInScene) {
            if (engine::GameObject* o = h.Get(); o != nullptr && !o->IsDestroyed()) {
                return o;
            }
        }
        return nullptr;
    };
    std::vector<double> dropTimes;
    std::vector<engine::Handle<engine::GameObject>> seen;
    const auto step = [&] {
        engine.Step();
        for (const auto& h : spawner.ObjectsInScene) {
            if (std::find(seen.begin(), seen.end(), h) == seen.end()) {
                seen.push_back(h);
                dropTimes.push_back(engine::Time::GameTime());
            }
        }
    };
    // Under each crate until three are on the stack.
    for (int frame = 0; frame < 60 * 60 && me.GetTotalObjects() < 3; ++frame) {
        if (engine::GameObject* crate = falling()) {
            steer(crate->GetTransform().Position().x);
        }
        step();
    }
    ASSERT_EQ(me.GetTotalObjects(), 3);
    // A bonus item comes too (one drop in twenty is one), and the player walks away from it and from
    // the crates after it for a while, then stands still.
    const float at = me.GetTransform().Position().x;
    engine::GameObject& bonus = engine::Instantiate(spawner.BonusItem, {at + 0.3f, spawner.TopY, 0.0f});
    bonus.GetComponent<engine::Body>()->SetVelocity({0.0f, -spawner.Speed});
    spawner.ObjectsInScene.emplace_back(&bonus);
    seen.emplace_back(&bonus);
    const size_t caught = dropTimes.size();
    for (int frame = 0; frame < 60 * 8; ++frame) {
        steer(-1000.0f);
        step();
    }
    input.ReleaseControl(left);
    for (int frame = 0; frame < 60 * 20; ++frame) {
        step();
    }
    EXPECT_EQ(me.Lifes(), 3);
    ASSERT_GT(dropTimes.size(), caught);
    double longest = 0.0;
    for (size_t i = caught; i < dropTimes.size(); ++i) {
        longest = std::max(longest, dropTimes[i] - dropTimes[i - 1]);
    }
    const double gap = engine::Time::GameTime() - dropTimes.back();
    EXPECT_LT(std::max(longest, gap), 8.0) << dropTimes.size() - caught << " drops after the third catch";
}

TEST_F(FirstRunTest, ALaterRunShowsNoHintAndPlaysTheUsualDrops) {
    Play(false);
    EXPECT_FALSE(Hint()->Showing());
    EXPECT_FALSE(ObjectSpawner::Instance->FirstRun);
    int bombs = 0;
    for (const Dropped& d : Drops(30)) {
        bombs += d.bomb ? 1 : 0;
    }
    EXPECT_GT(bombs, 0);
}

} // namespace
} // namespace game::test
