#pragma once
// Shared fixture of the game tests: a headless engine that counts exactly 1/60 s per frame,
// with an in-memory preferences store and the en_US number format.

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Template.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Label.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/ScoreManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace game::test {

/// A plain floating-text template: a text, a weightless body and the rising behaviour.
inline engine::Template PlainFloatingText() {
    return [] {
        auto text = std::make_unique<engine::GameObject>("FloatingText");
        text->AddComponent<engine::WorldText>();
        engine::BodyDef floating;
        floating.gravityScale = 0.0f;
        text->AddComponent<engine::Body>(floating);
        text->AddComponent<FloatingText>();
        return text;
    };
}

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

    /// A game manager that stays inactive, so its start-up (which opens the main menu) never runs;
    /// it is the manager every Instance() call finds.
    static GameManager& AddDormantGameManager(engine::Scene& scene) {
        engine::GameObject& object = scene.CreateObject("GameManager");
        object.SetActive(false);
        GameManager& manager = object.AddComponent<GameManager>();
        GameManager::SetInstance(&manager);
        return manager;
    }

    /// A score display with `hearts` heart objects and its score and load labels.
    static ScoreManager& AddScoreDisplay(engine::Scene& scene, int hearts = 3) {
        ScoreManager& scores = scene.CreateObject("Score").AddComponent<ScoreManager>();
        for (int i = 0; i < hearts; ++i) {
            scores.Hearts.emplace_back(&scene.CreateObject("Heart" + std::to_string(i)));
        }
        scores.ScoreText = &scene.CreateObject("ScoreText").AddComponent<engine::Label>();
        scores.WeightText = &scene.CreateObject("WeightText").AddComponent<engine::Label>();
        return scores;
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
