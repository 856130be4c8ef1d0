// A frame the engine measures on the clock counts whole 1/16384 s steps and carries the rest, so a
// replay stores it in a byte or two and no time goes missing over a run.

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(MeasuredFrameTest, FramesCountWholeStepsAndLoseNoTime) {
    EngineDef def; // headless, measured frames
    Engine engine(std::move(def));
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto seconds = [frequency](unsigned long long from) {
        return static_cast<double>(SDL_GetPerformanceCounter() - from) / frequency;
    };
    const unsigned long long beforeFirst = SDL_GetPerformanceCounter();
    engine.Step(); // the first frame starts the count
    const unsigned long long afterFirst = SDL_GetPerformanceCounter();
    double counted = 0.0;
    double beforeLast = 0.0; // since the first frame, until just before the last one read the clock
    bool clamped = false;
    for (int i = 0; i < 40; ++i) {
        SDL_Delay(static_cast<Uint32>(1 + i % 3));
        beforeLast = seconds(afterFirst);
        engine.Step();
        const double frame = Time::UnscaledDeltaTime();
        EXPECT_EQ(frame * Time::MeasuredSteps, std::floor(frame * Time::MeasuredSteps)) << i;
        clamped = clamped || frame >= Time::MaxFrameTime;
        counted += frame;
    }
    const double all = seconds(beforeFirst);
    // Bounds that hold however busy the machine is: the frames count no more time than passed (and
    // the step the first frame carried), and, since the rest is carried, no less than what had passed
    // when the last one read the clock, less the step still carried. Rounding each frame down
    // instead would lose up to 40 steps.
    const double step = 1.0 / Time::MeasuredSteps;
    EXPECT_LE(counted, all + step);
    if (!clamped) { // a frame held up past the longest one counted loses the rest on purpose
        EXPECT_GE(counted, beforeLast - step - 1e-9);
    }
}

} // namespace
} // namespace engine
