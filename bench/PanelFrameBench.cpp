// Frames while the main menu's character panel zooms open and shut, drawn with the software
// renderer (SDL's offscreen driver) at 720p and 1080p. The first opening makes the panel's art;
// each iteration opens the panel, lets it come to rest, closes it and waits for it to go.

#include "engine/core/Engine.hpp"
#include "engine/core/FrameStats.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "game/ObjectNames.hpp"
#include "game/scenes/GameScenes.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace {

engine::GameObject* FindShown(engine::Engine& engine, std::string_view name) {
    for (engine::Scene* s : engine.Scenes().Loaded()) {
        for (const auto& root : s->Roots()) {
            if (engine::GameObject* found = root->FindInSubtree(name);
                found != nullptr && found->ActiveInHierarchy()) {
                return found;
            }
        }
    }
    return nullptr;
}

// With `disk` set, rasters go through a disk cache, in which the menu makes the panel's art ahead.
void BM_CharacterPanelZoom(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    const bool disk = state.range(1) != 0;
    engine::EngineDef def = bench::EngineSettings();
    def.windowHeight = height;
    def.windowWidth = height * 16 / 9;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) /
                                         ("cratefall-bench-panel-rasters-" + std::to_string(height));
    std::filesystem::remove_all(folder, ec);
    if (disk) {
        def.rasterCache = folder;
    }
    engine::Engine engine(std::move(def));
    if (engine.GetRenderer().Headless()) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    engine::Random::Seed(1);
    game::RegisterScenes(engine.Scenes());
    game::OpenStartupScene(engine.Scenes(), {});
    for (int i = 0; i < 60; ++i) {
        engine.Step(); // the menu, drawn and settled
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a player's moment before the first press
    engine::FrameStats stats;
    double firstOpening = 0.0;
    bool first = true;
    auto step = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stats.Add(s);
        return s;
    };
    for (auto _ : state) {
        engine::GameObject* button = FindShown(engine, game::ui::CharacterButton);
        if (button == nullptr) {
            state.SkipWithError("no character button in the menu");
            return;
        }
        engine.GetInput().ClickControl(*button);
        double opening = 0.0;
        for (int i = 0; i < 36; ++i) {
            opening = std::max(opening, step());
        }
        if (first) {
            firstOpening = opening;
            first = false;
        }
        engine::GameObject* panel = FindShown(engine, game::ui::SelectCharacterPanel);
        engine::GameObject* close = panel != nullptr ? panel->FindInSubtree(game::ui::CloseButton) : nullptr;
        if (close == nullptr) {
            state.SkipWithError("the character panel did not open");
            return;
        }
        engine.GetInput().ClickControl(*close);
        for (int i = 0; i < 80; ++i) {
            step();
        }
    }
    state.counters["median_ms"] = stats.Quantile(0.5) * 1000.0;
    state.counters["p99_ms"] = stats.Quantile(0.99) * 1000.0;
    state.counters["worst_ms"] = stats.Longest() * 1000.0;
    state.counters["first_open_worst_ms"] = firstOpening * 1000.0;
    state.counters["over_budget"] = static_cast<double>(stats.OverBudget());
    state.counters["frames"] = static_cast<double>(stats.Frames());
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_CharacterPanelZoom)
    ->ArgNames({"height", "disk"})
    ->ArgsProduct({{720, 1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
