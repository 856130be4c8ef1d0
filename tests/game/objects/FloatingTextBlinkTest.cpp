/*
 * Tests the text that rises and vanishes, and the light that switches on and off at an interval.
 * The text tests instantiate the template in a nearly empty scene and follow it through a handle,
 * which turns false once the text is destroyed. The blink tests step the engine with a frame
 * length of their own and compare the light's state after each frame with a list. Both kinds of
 * test open their scene first, since the helpers work on objects inside it.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/store/Preferences.hpp"
#include "game/objects/Blink.hpp"
#include "game/objects/FloatingText.hpp"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

engine::Template RisingText() {
    return PlainFloatingText();
}

class FloatingTextTest : public GameTestFixture {
protected:
    void OpenEmptyLevel() {
        OpenScene([](engine::Scene& scene) { scene.CreateObject("Ground"); });
    }

    /// Steps until the text is gone; answers how far it rose over its life.
    float RiseOverLifetime(engine::GameObject& text) {
        const engine::Handle<engine::GameObject> handle = &text;
        const float startY = text.GetTransform().Position().y;
        float lastY = startY;
        for (int frame = 0; frame < 200 && handle; ++frame) {
            // Read before the step, because the text may be gone after it. The result is therefore
            // the height in the last frame that began with the text alive.
            lastY = handle->GetTransform().Position().y;
            StepFrames(1);
        }
        EXPECT_FALSE(handle) << "the text outlived its lifetime";
        return lastY - startY;
    }
};

TEST_F(FloatingTextTest, RisesAtItsSpeedForItsLifetime) {
    struct Case {
        std::optional<float> speed;
        float rise;
    };
    // Both rises come from the same lifetime of 1.5 seconds: the default speed of 0.2 gives 0.2 x
    // 1.5 = 0.3, and a speed of 0.5 gives 0.75.
    const Case cases[] = {{std::nullopt, 0.3f}, {0.5f, 0.75f}};
    OpenEmptyLevel();
    for (const Case& c : cases) {
        engine::GameObject& text = engine::Instantiate(RisingText(), {2.0f, 1.0f, 0.0f});
        if (c.speed) {
            // Set before any frame has run, so the whole rise happens at the new speed.
            text.GetComponent<FloatingText>()->SetSpeed(*c.speed);
        }
        // One physics step of slack: the first step and the last may fall either side of the end.
        EXPECT_NEAR(RiseOverLifetime(text), c.rise, 0.02f) << c.rise;
    }
}

TEST_F(FloatingTextTest, DrawsOnTheGroundLayerAboveItsNeighbours) {
    OpenEmptyLevel();
    engine::GameObject& text = engine::Instantiate(RisingText(), {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(text.GetComponent<FloatingText>()->Speed(), 0.2f);
    // The layer and order are read after one frame, whereas the default speed above must already
    // be right on instantiation.
    StepFrames(1);
    const auto* worldText = text.GetComponent<engine::WorldText>();
    EXPECT_EQ(worldText->layer, "Ground");
    EXPECT_EQ(worldText->order, 3);
}

TEST_F(FloatingTextTest, DiesWithTheObjectItRidesOn) {
    OpenEmptyLevel();
    engine::GameObject& box = ActiveScene().CreateObject("Normal Box");
    const engine::Handle<engine::GameObject> text =
        &engine::Instantiate(RisingText(), {0.0f, 0.0f, 0.0f}, &box.GetTransform());
    StepFrames(10);
    // Shows that the text is still alive just before its parent is destroyed, so its end one frame
    // later comes from the parent and not from its own lifetime.
    ASSERT_TRUE(text);
    engine::GameObject::Destroy(&box);
    StepFrames(1);
    EXPECT_FALSE(text);
}

/// Frames of exactly 1/16 s, so the light's intervals add up without rounding.
constexpr double BlinkFrame = 0.0625;

class BlinkTest : public GameTestFixture {
protected:
    void OpenLevel(float interval) {
        OpenScene([this, interval](engine::Scene& scene) {
            // The light and the lamp that carries Blink are separate objects, so switching the
            // light off does not deactivate the component that has to switch it on again.
            light = &scene.CreateObject("Light");
            blink = &scene.CreateObject("Lamp").AddComponent<Blink>();
            blink->Light = light;
            blink->time = interval;
        });
    }

    /// The light's state after each of `frames` frames.
    std::vector<bool> LightAfterFrames(int frames) {
        std::vector<bool> states;
        for (int i = 0; i < frames; ++i) {
            // Steps the engine directly with BlinkFrame instead of using StepFrames, so that the
            // intervals are whole numbers of frames.
            engine.StepFrame(BlinkFrame);
            states.push_back(light->ActiveSelf());
        }
        return states;
    }

    engine::GameObject* light = nullptr;
    Blink* blink = nullptr;
};

struct BlinkCase {
    float interval;
    std::vector<bool> states; // the light after each frame
};

// Lets GoogleTest name the interval in a failure message; it must stay in the namespace of
// BlinkCase to be found.
void PrintTo(const BlinkCase& c, std::ostream* os) {
    *os << "interval " << c.interval;
}

class BlinkIntervalTest : public BlinkTest, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(BlinkIntervalTest, SwitchesAtTheFirstFrameThatFindsTheIntervalUsedUp) {
    const BlinkCase& c = GetParam();
    OpenLevel(c.interval);
    EXPECT_EQ(LightAfterFrames(static_cast<int>(c.states.size())), c.states);
}

// An interval of 0.125 lasts two frames of 0.0625: the light stays on for frames 1 and 2, switches
// off at frame 3 and comes back on at frame 5. With an interval of 0 the first frame already
// switches it off.
INSTANTIATE_TEST_SUITE_P(Intervals, BlinkIntervalTest,
                         ::testing::Values(BlinkCase{0.125f,
                                                     {true, true, false, false, true, true, false, false}},
                                           // No interval: a switch at every frame.
                                           BlinkCase{0.0f, {false, true, false, true, false, true}}));

TEST_F(BlinkTest, KeepsItsStateWhileTheGameIsFrozen) {
    OpenLevel(0.125f);
    LightAfterFrames(1);
    engine::Time::SetTimeScale(0.0f);
    EXPECT_EQ(LightAfterFrames(10), std::vector<bool>(10, true));
    engine::Time::SetTimeScale(1.0f);
    // One frame of the interval was used before the freeze, and the ten frozen frames must use
    // none of it. These two are therefore the second and third that count, and the light goes off
    // at the third, just as it does without a pause.
    EXPECT_EQ(LightAfterFrames(2), (std::vector<bool>{true, false}));
}

} // namespace
} // namespace game::test
