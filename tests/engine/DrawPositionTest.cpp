// Where bodies are drawn: between their last two physics steps (0.02 s) at any frame rate (1/60 s here).

#include "EngineTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <cmath>
#include <vector>

namespace engine::test {
namespace {

// At 60 frames a second this is 3 / 60 = 0.05 units a frame, while one 0.02 s physics step moves a
// body 0.06.
constexpr float Speed = 3.0f; // world units per second

// Holds a body that drifts along x at Speed, free of gravity, and a child without a body of its
// own. The child's local x is 0, so its drawn x must equal the mover's.
class DrawPositionTest : public EngineTestFixture {
protected:
    void SetUp() override {
        OpenScene([this](Scene& s) {
            mover = &s.CreateObject("Mover");
            BodyDef floating;
            floating.gravityScale = 0.0f;
            mover->AddComponent<Body>(floating).SetVelocity({Speed, 0.0f});
            rider = &mover->CreateChild("Rider");
            rider->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        });
        // Three frames are 0.05 s, time enough for two physics steps, so there are past positions
        // to draw between before a test looks.
        StepFrames(3);
    }
    float DrawnX(const GameObject& o) { return engine.Physics().DrawPosition(o.GetTransform()).x; }

    /// The drawn x of `o` after each of `n` frames.
    std::vector<float> Track(const GameObject& o, int n) {
        std::vector<float> xs;
        for (int i = 0; i < n; ++i) {
            StepFrames(1);
            xs.push_back(DrawnX(o));
        }
        return xs;
    }

    GameObject* mover = nullptr;
    GameObject* rider = nullptr;
};

TEST_F(DrawPositionTest, ConstantSpeedMovesEveryFrameByTheSameAmount) {
    int framesWithoutStep = 0;
    float lastTrueX = mover->GetTransform().Position().x;
    std::vector<float> drawn;
    for (int i = 0; i < 30; ++i) {
        StepFrames(1);
        const float trueX = mover->GetTransform().Position().x;
        // The transform moves only when a physics step ran, so an unchanged x marks a frame
        // without one.
        framesWithoutStep += trueX == lastTrueX ? 1 : 0;
        lastTrueX = trueX;
        drawn.push_back(DrawnX(*mover));
        // What rides on the body is drawn with it.
        EXPECT_NEAR(DrawnX(*rider), drawn.back(), 1e-5f);
    }
    // 30 frames are 0.5 s, or about 25 steps, which leaves about 5 frames without one; the bound
    // of 4 allows for where the count starts.
    EXPECT_GE(framesWithoutStep, 4) << "the logic keeps the 50 Hz step, so some frames have no step";
    for (size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i] - drawn[i - 1], Speed / 60.0f, 1e-4f) << "frame " << i;
    }
}

TEST_F(DrawPositionTest, ATeleportIsDrawnAtOnceAndNotSmeared) {
    mover->GetTransform().SetPosition({-5.0f, 0.0f, 0.0f});
    EXPECT_EQ(DrawnX(*mover), -5.0f);
    EXPECT_EQ(DrawnX(*rider), -5.0f);
    float last = -5.0f;
    for (float x : Track(*mover, 12)) {
        EXPECT_GE(x, last) << "never drawn back towards where it was before the teleport";
        EXPECT_LE(x - last, Speed / 60.0f + 1e-4f);
        last = x;
    }
}

TEST_F(DrawPositionTest, AnObjectPutOnAMovingBodyRidesOnItsDrawnPosition) {
    GameObject& crate = engine.Scenes().Active()->CreateObject("Crate");
    crate.GetTransform().SetPosition({-3.0f, 4.0f, 0.0f});
    StepFrames(1);
    crate.GetTransform().SetParent(&mover->GetTransform(), true);
    crate.GetTransform().SetLocalPosition({0.0f, 2.0f, 0.0f});
    // The first check comes before another frame has run, so the crate must follow its new parent
    // at once, not from its old x of -3.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(DrawnX(crate), DrawnX(*mover), 1e-5f);
        StepFrames(1);
    }
}

TEST_F(DrawPositionTest, AFrozenGameDrawsAStillPicture) {
    Time::SetTimeScale(0.0f);
    const float frozen = DrawnX(*mover);
    for (float x : Track(*mover, 5)) {
        EXPECT_EQ(x, frozen);
    }
}

TEST_F(DrawPositionTest, AnObjectMovedByHandEveryFrameIsDrawnWhereItIs) {
    GameObject& flying = engine.Scenes().Active()->CreateObject("Flying");
    BodyDef still;
    still.gravityScale = 0.0f;
    flying.AddComponent<Body>(still);
    for (int i = 0; i < 6; ++i) {
        StepFrames(1);
        // Set after the frame and read before the next one, so the drawn x must be exact, with no
        // blend from the x before.
        flying.GetTransform().SetPosition({0.1f * static_cast<float>(i), 0.0f, 0.0f});
        EXPECT_EQ(DrawnX(flying), 0.1f * static_cast<float>(i));
    }
}

} // namespace
} // namespace engine::test
