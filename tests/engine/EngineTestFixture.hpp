#pragma once
// A headless engine with a fixed 1/60 s frame for the runtime tests.

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::test {

class EngineTest : public ::testing::Test {
protected:
    static EngineDef Def() {
        EngineDef def;
        def.headless = true;
        def.fixedFrameTime = 1.0 / 60.0;
        return def;
    }
    EngineTest() : engine(Def()) {}

    Scene& Open(std::function<void(Scene&)> builder, const std::string& name = "T") {
        engine.Scenes().Register(name, std::move(builder));
        engine.Scenes().OpenFirst(name);
        return *engine.Scenes().Active();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step();
        }
    }
    Engine engine;
};

} // namespace engine::test
