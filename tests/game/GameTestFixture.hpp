#pragma once
// Shared fixture of the game tests: a headless engine that counts exactly 1/60 s per frame,
// with an in-memory preferences store and the en_US number format.

#include "engine/Engine.hpp"
#include "engine/Locale.hpp"
#include "engine/Scene.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace game::test {

class GameTestFixture : public ::testing::Test {
protected:
    /// Seconds of real time that every Step() counts.
    static constexpr double FrameTime = 1.0 / 60.0;

    GameTestFixture() : engine(MakeDef()) { engine::Locale::SetCurrent("en_US"); }

    /// Registers `builder` under `name` and opens it as the first scene; created hooks run inside.
    engine::Scene& OpenScene(std::function<void(engine::Scene&)> builder, const std::string& name = "T") {
        engine.Scenes().Register(name, std::move(builder));
        engine.Scenes().OpenFirst(name);
        return *engine.Scenes().Active();
    }

    /// Runs `frames` whole frames (a frame runs before-first-frame hooks, updates, routines).
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Step();
        }
    }

    /// The loaded scene new objects go into.
    engine::Scene& ActiveScene() { return *engine.Scenes().Active(); }

    engine::Engine engine; ///< the engine under test; destroyed with the fixture

private:
    static engine::EngineDef MakeDef() {
        engine::EngineDef def;
        def.headless = true;
        def.fixedFrameTime = FrameTime;
        return def;
    }
};

} // namespace game::test
