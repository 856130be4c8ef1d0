// The first run after a first start teaches: a hint names the controls until the player has moved
// and caught, no bomb falls before the first deposit, and one crate at a time drops near the
// character. Any later run plays by the usual rules.

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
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
