// From pressing Play in the main menu to the first rendered frame of the level with the character in
// it, for each level: the asynchronous load, the scene swap, placing the character and drawing it all
// with the software renderer (SDL's offscreen driver). Each load is a first load: a fresh engine per
// iteration, so no art of the level is in memory yet; only the menu has been drawn. At 720p and 1080p,
// with the art rasterised then and there, or read back from the disk cache of rasters.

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
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

// One load: seconds from Play to the level's first frame with the character in it, or a negative
// number when it failed (`why` says how).
double LoadOnce(int level, int height, const std::filesystem::path& rasterCache, int& frames,
                const char*& why) {
    engine::EngineDef def = bench::EngineSettings();
    def.windowHeight = height;
    def.windowWidth = height * 16 / 9;
    def.rasterCache = rasterCache;
    auto engine = std::make_unique<engine::Engine>(std::move(def));
    if (engine->GetRenderer().Headless()) {
        why = "no offscreen video driver";
        return -1.0;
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
    if (game::CharacterController::Instance() == nullptr) {
        why = "the level never showed its character";
        return -1.0;
    }
    return std::chrono::duration<double>(stop - start).count();
}

// With `disk` set, the art comes from a disk cache of rasters that an untimed load filled first, as
// on a player's later starts.
void BM_MenuToFirstLevelFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool disk = state.range(2) != 0;
    std::filesystem::path folder;
    if (disk) {
        std::error_code ec;
        folder = std::filesystem::temp_directory_path(ec) /
                 ("cratefall-bench-rasters-" + std::to_string(level) + "-" + std::to_string(height));
        std::filesystem::remove_all(folder, ec);
    }
    int frames = 0;
    const char* why = "";
    if (disk && LoadOnce(level, height, folder, frames, why) < 0.0) {
        state.SkipWithError(why);
        return;
    }
    for (auto _ : state) {
        const double seconds = LoadOnce(level, height, folder, frames, why);
        if (seconds < 0.0) {
            state.SkipWithError(why);
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = frames;
    if (disk) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
}
BENCHMARK(BM_MenuToFirstLevelFrame)
    ->ArgNames({"level", "height", "disk"})
    ->ArgsProduct({{0, 1, 2, 3}, {720, 1080}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
