/*
 * Plays short stretches of a minimal level frame by frame and checks when the spawner drops
 * something, what it drops and how fast that falls. OpenLevel must come first in a fixture test,
 * because it builds the scene and fills the `scores` and `spawner` pointers the rest uses.
 * StepUntilDrop then advances the engine until ObjectsInScene grows, and the test reads the new
 * object's velocity, the speed label or the spawner's fields. The score drives two separate
 * results: SpeedFactor() follows it at once, while the speed steps are taken one per drop, however
 * far the score has jumped.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Random.hpp"
#include "engine/ui/Label.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

// The lambda copies both strings, because the spawner calls it long after these parameters are
// gone. A call builds a new object and hands over its ownership.
engine::Template Falling(std::string name, std::string tag) {
    return [name, tag] {
        auto object = std::make_unique<engine::GameObject>(name);
        object->tag = tag;
        engine::BodyDef def;
        def.gravityScale = 0.0f; // only the spawner's push moves it
        object->AddComponent<engine::Body>(def);
        object->AddComponent<engine::Collider>();
        object->AddComponent<Box>();
        return object;
    };
}

class ObjectSpawnerTest : public GameTestFixture {
protected:
    /// A level with a score display and a spawner; `spawnTimer` seconds between drops.
    void OpenLevel(float spawnTimer) {
        // Capturing `this` lets the scene callback store the component pointers in the fixture;
        // `spawnTimer` is copied.
        OpenScene([this, spawnTimer](engine::Scene& scene) {
            engine::GameObject& display = scene.CreateObject("Score");
            scores = &display.AddComponent<ScoreManager>();
            engine::GameObject& speedLabel = scene.CreateObject("SpeedText");
            // This starting text is what a test reads back as long as no speed step has rewritten
            // the label.
            scores->SpeedText = &speedLabel.AddComponent<engine::Label>("Speed : 1X", 30.0f);

            engine::GameObject& spawnerObject = scene.CreateObject("Spawner");
            spawner = &spawnerObject.AddComponent<ObjectSpawner>();
            spawner->SpawnTimer = spawnTimer;
            spawner->NormalBox = Falling("Normal Box", "NormalBox");
            spawner->ExplosiveBox = Falling("Bomb", "Bomb");
            spawner->BonusItem = Falling("Bonus", "Bonus");
        });
    }

    /// Steps until the next drop (at most `limit` frames) and answers the dropped object.
    engine::GameObject* StepUntilDrop(int limit = 200) {
        // A drop is recognised by the list growing past this length, so nothing else may shorten
        // the list while the frames run. The newest object is taken from the back.
        const size_t before = spawner->ObjectsInScene.size();
        for (int i = 0; i < limit; ++i) {
            engine.Step();
            if (spawner->ObjectsInScene.size() > before) {
                return spawner->ObjectsInScene.back().Get();
            }
        }
        return nullptr;
    }

    std::string SpeedLabel() const { return scores->SpeedText->text; }

    ScoreManager* scores = nullptr;
    ObjectSpawner* spawner = nullptr;
};

TEST(SpeedFactorTiers, FollowTheScoreThresholds) {
    struct Case {
        int64_t score;
        int32_t tier;
    };
    // Both sides of each threshold are listed: 499 is still tier 1 and 500 is already tier 2, so a
    // threshold counts as reached when the score equals it. The two extremes of int64_t show that
    // the outer tiers have no further limit.
    const Case cases[] = {
        {std::numeric_limits<int64_t>::min(), 1},
        {-1, 1},
        {0, 1},
        {499, 1},
        {500, 2},
        {999, 2},
        {1000, 3},
        {1499, 3},
        {1500, 4},
        {2999, 4},
        {3000, 5},
        {7999, 5},
        {8000, 6},
        {11999, 6},
        {12000, 7},
        {19999, 7},
        {20000, 8},
        {std::numeric_limits<int64_t>::max(), 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectSpawner::SpeedFactorForScore(c.score), c.tier) << "score " << c.score;
    }
}

TEST_F(ObjectSpawnerTest, SpeedFactorReadsTheCurrentScoreAtOnce) {
    OpenLevel(1.0f);
    EXPECT_EQ(ObjectSpawner::Instance.Get(), spawner);
    scores->SetScore(499);
    EXPECT_EQ(spawner->SpeedFactor(), 1);
    scores->SetScore(500);
    EXPECT_EQ(spawner->SpeedFactor(), 2); // no drop needed, unlike the speed steps
    // The tier goes from 2 straight to 8, without passing through the ones between.
    scores->SetScore(20000);
    EXPECT_EQ(spawner->SpeedFactor(), 8);
}

TEST_F(ObjectSpawnerTest, FirstDropComesAfterSpawnTimerAtTheSpawnLine) {
    OpenLevel(1.0f);
    // The limits are changed after the level is open, so this also relies on the spawner reading
    // them when it drops.
    spawner->LeftX = -50.0f;
    spawner->RightX = -37.0f;
    // At 60 frames a second the one-second timer ends around frame 60. Nothing may fall in the
    // first 58 frames, and the next call allows frames 59 to 62, which leaves room for rounding in
    // the summed frame times.
    StepFrames(58);
    EXPECT_TRUE(spawner->ObjectsInScene.empty());
    engine::GameObject* first = StepUntilDrop(4);
    ASSERT_NE(first, nullptr);
    const engine::Vec3 at = first->GetTransform().Position();
    EXPECT_GE(at.x, -50.0f);
    EXPECT_LE(at.x, -37.0f);
    EXPECT_FLOAT_EQ(at.y, 35.0f);
    // With gravity off, the velocity is exactly the spawner's push: 1 unit per second downwards
    // while no step adds a bonus.
    EXPECT_FLOAT_EQ(first->GetComponent<engine::Body>()->Velocity().y, -1.0f);
    EXPECT_EQ(SpeedLabel(), "Speed : 1X"); // score 0: no speed step, label untouched
}

// Each row: the score before the drops, then the fall speed of each drop and the speed text after it.
struct ProgressionCase {
    // Used as the last part of the test's name, so it must be unique and hold no blanks or
    // punctuation.
    const char* name;
    int64_t score;
    // The test loops over this list and uses the same index in `speedTexts`, so both need the same
    // length.
    std::vector<float> fallSpeeds;
    std::vector<std::string> speedTexts;
};

// GoogleTest finds this overload by argument type and prints the row's name in place of its raw
// bytes.
void PrintTo(const ProgressionCase& c, std::ostream* os) {
    *os << c.name;
}

class SpeedProgressionTest : public ObjectSpawnerTest,
                             public ::testing::WithParamInterface<ProgressionCase> {};

TEST_P(SpeedProgressionTest, OneStepPerDrop) {
    const ProgressionCase& c = GetParam();
    OpenLevel(0.5f);
    // The score is set once and stays put, so each later change of speed comes from a drop alone.
    scores->SetScore(c.score);
    // Handles are kept instead of plain pointers, so the second loop can check that an object
    // still exists before reading its body.
    std::vector<engine::Handle<engine::GameObject>> dropped;
    for (size_t i = 0; i < c.fallSpeeds.size(); ++i) {
        engine::GameObject* object = StepUntilDrop();
        ASSERT_NE(object, nullptr) << "drop " << i;
        dropped.emplace_back(object);
        EXPECT_FLOAT_EQ(-object->GetComponent<engine::Body>()->Velocity().y, c.fallSpeeds[i]) << "drop " << i;
        EXPECT_EQ(SpeedLabel(), c.speedTexts[i]) << "drop " << i;
    }
    // Objects already falling keep the speed they were given.
    for (size_t i = 0; i < dropped.size(); ++i) {
        ASSERT_TRUE(dropped[i]);
        EXPECT_FLOAT_EQ(-dropped[i]->GetComponent<engine::Body>()->Velocity().y, c.fallSpeeds[i])
            << "drop " << i;
    }
}

// A score of 1600 is past 500, 1000 and 1500, so three drops take a step each (1.2, 1.4, 1.8) and
// the fourth repeats 1.8. With all seven steps the bonus on the base speed of 1 runs 0.2, 0.4,
// 0.8, 1.6, 1.7, 1.7, 1.8. The sixth step leaves the fall speed alone but still raises the label
// to 2.8X, so from there on the text is 0.1 ahead of the speed.
INSTANTIATE_TEST_SUITE_P(
    Scores, SpeedProgressionTest,
    ::testing::Values(ProgressionCase{"BelowFirstStep", 499, {1.0f, 1.0f}, {"Speed : 1X", "Speed : 1X"}},
                      ProgressionCase{"JumpPastThreeSteps",
                                      1600,
                                      {1.2f, 1.4f, 1.8f, 1.8f},
                                      {"Speed : 1.2X", "Speed : 1.4X", "Speed : 1.8X", "Speed : 1.8X"}},
                      ProgressionCase{"AllSevenSteps",
                                      20000,
                                      {1.2f, 1.4f, 1.8f, 2.6f, 2.7f, 2.7f, 2.8f, 2.8f},
                                      {"Speed : 1.2X", "Speed : 1.4X", "Speed : 1.8X", "Speed : 2.6X",
                                       "Speed : 2.7X", "Speed : 2.8X", "Speed : 2.9X", "Speed : 2.9X"}}),
    [](const ::testing::TestParamInfo<ProgressionCase>& info) { return std::string(info.param.name); });

TEST_F(ObjectSpawnerTest, SixthStepShortensTheIntervalOnly) {
    OpenLevel(1.0f);
    scores->SetScore(12000);
    // 12000 reaches six of the seven thresholds. These five drops use up the first five steps, so
    // the next drop takes the sixth.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(StepUntilDrop(), nullptr);
    }
    EXPECT_FLOAT_EQ(spawner->SpawnTimer, 1.0f);
    const float bonusBefore = spawner->speedFactor;
    ASSERT_NE(StepUntilDrop(), nullptr);
    EXPECT_FLOAT_EQ(spawner->SpawnTimer, 0.9f);
    EXPECT_FLOAT_EQ(spawner->speedFactor, bonusBefore);
    // The next drop now comes 0.9 s (54 frames) after this one.
    EXPECT_EQ(StepUntilDrop(53), nullptr);
    // Counting starts at the frame of the sixth drop. After 53 empty frames the drop must come in
    // frame 54, 55 or 56, well before the 60 frames of the old interval.
    EXPECT_NE(StepUntilDrop(3), nullptr);
}

TEST_F(ObjectSpawnerTest, SharesOverManyDrops) {
    // A fixed seed makes the counts the same on each run, so the tolerances below cannot fail by
    // chance now and then.
    engine::Random::Seed(20240611);
    OpenLevel(0.0f); // one drop per frame
    constexpr int drops = 3000;
    std::map<std::string, int> byTag;
    int seen = 0;
    while (seen < drops) {
        engine.Step();
        for (auto& h : spawner->ObjectsInScene) {
            if (engine::GameObject* o = h.Get()) {
                ++byTag[o->tag];
                ++seen;
                // Counted objects are destroyed and the list is emptied, so that no drop is
                // counted twice and the scene does not fill up with thousands of bodies.
                engine::GameObject::Destroy(o);
            }
        }
        spawner->ObjectsInScene.clear();
    }
    const auto share = [&](const char* tag) { return static_cast<double>(byTag[tag]) / seen; };
    // The weights 60, 35 and 4 add up to 99, giving about 0.606, 0.354 and 0.040. For 3000
    // independent draws the tolerances are a little over three standard deviations for the first
    // and the last share.
    EXPECT_NEAR(share("NormalBox"), 60.0 / 99.0, 0.03);
    EXPECT_NEAR(share("Bomb"), 35.0 / 99.0, 0.03);
    EXPECT_NEAR(share("Bonus"), 4.0 / 99.0, 0.012);
    // share() itself adds a missing tag to the map, so what this line guards against is a fourth
    // tag.
    EXPECT_EQ(byTag.size(), 3u);
}

TEST_F(ObjectSpawnerTest, PauseMakesNoCatchUpDrops) {
    OpenLevel(1.0f);
    StepFrames(30);
    engine::Time::SetTimeScale(0.0f);
    StepFrames(600); // ten real seconds frozen
    engine::Time::SetTimeScale(1.0f);
    // Game time is now 30 + 25 = 55 frames, short of the 60 needed. A timer running on real time
    // would have ended ten times during the freeze.
    StepFrames(25);
    EXPECT_TRUE(spawner->ObjectsInScene.empty());
    StepFrames(10); // 65 frames of game time: exactly one interval has passed
    EXPECT_EQ(spawner->ObjectsInScene.size(), 1u);
    // 115 frames of game time, still before the second drop at about 120.
    StepFrames(50);
    EXPECT_EQ(spawner->ObjectsInScene.size(), 1u);
}

TEST_F(ObjectSpawnerTest, StopSpawnerStopsDropping) {
    OpenLevel(1.0f);
    StepFrames(30);
    spawner->StopSpawner();
    // More than three intervals, so a timer that was still running would show.
    StepFrames(200);
    EXPECT_TRUE(spawner->ObjectsInScene.empty());
    spawner->StartSpawner();
    // 62 frames hold one whole interval, so a restart that counts from zero passes.
    EXPECT_NE(StepUntilDrop(62), nullptr);
}

TEST_F(ObjectSpawnerTest, RemoveFromObjectsInSceneDropsOnlyThatObject) {
    OpenLevel(0.0f);
    StepFrames(3);
    ASSERT_EQ(spawner->ObjectsInScene.size(), 3u);
    engine::GameObject* middle = spawner->ObjectsInScene[1].Get();
    // `middle` is only compared after this call and not dereferenced, so the test does not depend
    // on the object staying alive.
    spawner->RemoveFromObjectsInScene(*middle);
    ASSERT_EQ(spawner->ObjectsInScene.size(), 2u);
    EXPECT_NE(spawner->ObjectsInScene[0].Get(), middle);
    EXPECT_NE(spawner->ObjectsInScene[1].Get(), middle);
}

} // namespace
} // namespace game::test

namespace game::test {
namespace {

// A level's own climb: its step scores set both the speed steps and the score tier, and its step
// sizes replace the defaults while the rules of the steps stay.
TEST_F(ObjectSpawnerTest, ALevelsClimbReplacesTheDefaultValues) {
    OpenLevel(1.0f);
    spawner->Speed = 0.5f;
    spawner->StepScores = {100, 200, 300, 400, 500, 600, 700};
    spawner->FirstStepBonus = 0.25f;
    spawner->StepMultiplier = 1.5f;
    spawner->StepAddition = 0.5f;
    spawner->FastSpawnTimer = 1.25f;
    scores->SetScore(350);
    EXPECT_EQ(spawner->SpeedFactor(), 4) << "three of the level's step scores reached";
    EXPECT_EQ(ObjectSpawner::SpeedFactorForScore(350), 1) << "the defaults start higher";
    scores->SetScore(700);
    // The first step sets 0.25, the next three multiply by 1.5 (0.375, 0.5625, 0.84375), the fifth
    // adds 0.5, the sixth leaves the bonus alone and the seventh adds 0.5 again.
    const std::vector<float> bonus{0.25f, 0.375f, 0.5625f, 0.84375f, 1.34375f, 1.34375f, 1.84375f};
    for (size_t i = 0; i < bonus.size(); ++i) {
        engine::GameObject* object = StepUntilDrop(120);
        ASSERT_NE(object, nullptr) << "drop " << i;
        EXPECT_FLOAT_EQ(spawner->speedFactor, bonus[i]) << "after step " << i + 1;
        EXPECT_FLOAT_EQ(-object->GetComponent<engine::Body>()->Velocity().y, 0.5f + bonus[i]);
    }
    // The sixth step assigns FastSpawnTimer as it is, even here, where 1.25 is longer than the 1.0
    // it replaces.
    EXPECT_FLOAT_EQ(spawner->SpawnTimer, 1.25f);
}

} // namespace
} // namespace game::test
