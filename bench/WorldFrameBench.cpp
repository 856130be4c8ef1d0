// Frames of a level-like world drawn with the software renderer (SDL's offscreen driver) at 720p and
// 1080p: a background wider than the window, a ground strip, a dozen falling crates and a score.
// With the view still only the crates and the score change, and only where they are is drawn; with
// the view following the player every layer moves and the whole window is drawn.

#include "engine/core/Engine.hpp"
#include "engine/core/FrameStats.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

void BM_WorldFrame(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    const bool panning = state.range(1) != 0;
    engine::EngineDef def = bench::EngineSettings();
    def.windowHeight = height;
    def.windowWidth = height * 16 / 9;
    engine::Engine engine(std::move(def));
    if (engine.GetRenderer().Headless()) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    engine::Camera* camera = nullptr;
    std::vector<engine::GameObject*> crates;
    engine::Label* score = nullptr;
    engine.Scenes().Register("World", [&](engine::Scene& s) {
        engine::GameObject& eye = s.CreateObject("Camera");
        camera = &eye.AddComponent<engine::Camera>();
        engine::GameObject& back = s.CreateObject("Background");
        back.AddComponent<engine::Sprite>("art/background_autumn.svg", engine::Vec2{28.5f, 16.0f}, "Default",
                                          0);
        engine::GameObject& ground = s.CreateObject("Ground");
        ground.GetTransform().SetLocalPosition({0.0f, -4.2f, 0.0f});
        ground.AddComponent<engine::Sprite>("art/bar_back.svg", engine::Vec2{28.5f, 2.8f}, "Default", 1);
        for (int i = 0; i < 12; ++i) {
            engine::GameObject& c = s.CreateObject("Crate");
            c.GetTransform().SetLocalPosition({-7.5f + 1.3f * static_cast<float>(i), 4.0f, 0.0f});
            c.AddComponent<engine::Sprite>("art/crate.svg", engine::Vec2{0.9f, 0.9f}, "Default", 2);
            crates.push_back(&c);
        }
        engine::GameObject& hud = s.CreateObject("Score");
        hud.AddComponent<engine::UiElement>(engine::Vec2{0.85f, 0.93f}, engine::Vec2{300.0f, 60.0f});
        score = &hud.AddComponent<engine::Label>("0", 48.0f);
    });
    engine.Scenes().OpenFirst("World");
    for (int i = 0; i < 10; ++i) {
        engine.Step(); // the art made, the first frames shown
    }
    engine::FrameStats stats;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < crates.size(); ++i) {
            const float y =
                4.0f - std::fmod(0.05f * static_cast<float>(frame + 7 * static_cast<int>(i)), 8.0f);
            engine::Transform& t = crates[i]->GetTransform();
            t.SetLocalPosition({t.LocalPosition().x, y, 0.0f});
        }
        if (frame % 20 == 0) {
            score->text = std::to_string(frame * 10);
        }
        if (panning) {
            camera->shift = {1.5f * std::sin(0.02f * static_cast<float>(frame)), 0.0f};
        }
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        stats.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["median_ms"] = stats.Quantile(0.5) * 1000.0;
    state.counters["p99_ms"] = stats.Quantile(0.99) * 1000.0;
    state.counters["worst_ms"] = stats.Longest() * 1000.0;
    state.counters["over_budget"] = static_cast<double>(stats.OverBudget());
}
BENCHMARK(BM_WorldFrame)
    ->ArgNames({"height", "panning"})
    ->ArgsProduct({{720, 1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

} // namespace

BENCHMARK_MAIN();
