// From pressing Play in the main menu to the first rendered frame of the level with the character in
// it, for each level: the asynchronous load, the scene swap, placing the character and drawing it all
// with the software renderer (SDL's offscreen driver). Each load is a first load: a fresh engine per
// iteration, so no art of the level is rasterised yet; only the menu has been drawn. At 720p and 1080p.

#include "engine/core/Engine.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

void BM_MenuToFirstLevelFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    int frames = 0;
    for (auto _ : state) {
        engine::EngineDef def = bench::EngineSettings();
        def.windowHeight = height;
        def.windowWidth = height * 16 / 9;
        auto engine = std::make_unique<engine::Engine>(std::move(def));
        if (engine->GetRenderer().Headless()) {
            state.SkipWithError("no offscreen video driver");
            return;
        }
        engine::Random::Seed(1);
        game::RegisterScenes(engine->Scenes());
        game::SessionSettings settings;
        settings.level = level;
        game::OpenStartupScene(engine->Scenes(), settings);
        for (int i = 0; i < 3; ++i) {
            engine->Step(); // the main menu, drawn
        }
        const auto start = std::chrono::steady_clock::now();
        game::GameManager::Instance()->PlayGame();
        frames = 0;
        while (game::CharacterController::Instance() == nullptr && frames < 600) {
            engine->Step();
            ++frames;
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (game::CharacterController::Instance() == nullptr) {
            state.SkipWithError("the level never showed its character");
            return;
        }
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_MenuToFirstLevelFrame)
    ->ArgNames({"level", "height"})
    ->ArgsProduct({{0, 1, 2, 3}, {720, 1080}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
