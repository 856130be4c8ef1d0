#pragma once
// The fixture every runtime test builds on: a headless engine that counts exactly 1/60 s per
// frame. The game's fixture derives from it, so engine, sdk and game tests speak the same verbs:
// OpenScene, StepFrames, StepSeconds, StepUntil, TapKey, ActiveScene.

#include "engine/core/Component.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/input/Input.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::test {

/// Writes "<object name> down" and "<object name> up" to `log` as its control is pressed and released.
class PointerLog final : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnPointerDown() override { log->push_back(Object().name + " down"); }
    void OnPointerUp() override { log->push_back(Object().name + " up"); }
};

class EngineTestFixture : public ::testing::Test {
protected:
    /// Frames a second of game time is made of.
    static constexpr double FramesPerSecond = 60.0;
    /// Seconds of game time that every Step() counts.
    static constexpr double FrameTime = 1.0 / FramesPerSecond;

    EngineTestFixture() : engine(MakeDef()) {}

    /// Registers `builder` under `name` and opens it as the first scene; created hooks run inside.
    Scene& OpenScene(std::function<void(Scene&)> builder, const std::string& name = "T") {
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

    /// Runs the whole frames that take game time just past `seconds` (one more than fit in it).
    void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * FramesPerSecond) + 1); }

    /// Steps until `done` holds, at most `maxFrames` frames; answers whether it holds.
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine.Step();
        }
        return done();
    }

    /// Presses `key` and lets it go within one frame, then runs `frames` frames.
    void TapKey(Key key, int frames = 1) {
        engine.GetInput().KeyDown(key);
        engine.GetInput().KeyUp(key);
        StepFrames(frames);
    }

    /// The loaded scene new objects go into.
    Scene& ActiveScene() { return *engine.Scenes().Active(); }

    Engine engine; ///< the engine under test; destroyed with the fixture

private:
    static EngineDef MakeDef() {
        EngineDef def;
        def.headless = true;
        def.fixedFrameTime = FrameTime;
        return def;
    }
};

} // namespace engine::test
