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
    engine.Step(); // the first frame starts the count
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const unsigned long long start = SDL_GetPerformanceCounter();
    double counted = 0.0;
    for (int i = 0; i < 40; ++i) {
        SDL_Delay(static_cast<Uint32>(1 + i % 3));
        engine.Step();
        const double seconds = Time::UnscaledDeltaTime();
        EXPECT_EQ(seconds * Time::MeasuredSteps, std::floor(seconds * Time::MeasuredSteps)) << i;
        counted += seconds;
    }
    const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
    // Rounding each frame down would lose up to a step a frame (40 steps here); carried, the total is
    // off by less than one step plus the few microseconds between the clock reads.
    EXPECT_NEAR(counted, elapsed, 2.0 / Time::MeasuredSteps + 0.0005);
}

} // namespace
} // namespace engine
