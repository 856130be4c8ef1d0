// Frames while an advertisement loads and while one shows, in the rendered Summer level: loading
// waits on the networks' worker thread and the overlay is drawn like any other UI, so no frame
// should stall. The counters give the median and the worst frame against the 60 fps budget.

#include "engine/core/Engine.hpp"
#include "engine/core/FrameStats.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/scenes/GameScenes.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/RewardedAd.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr double BudgetMs = 1000.0 / 60.0;

// The frames of one benchmark, counted by the same FrameStats as --frame-stats.
struct FrameTimes {
    engine::FrameStats stats;
    double lastMs = 0.0;
    void Step(engine::Engine& engine) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        stats.Add(seconds);
        lastMs = seconds * 1000.0;
    }
    void Report(benchmark::State& state) {
        if (stats.Frames() == 0) {
            return;
        }
        state.counters["median_ms"] = stats.Quantile(0.5) * 1000.0;
        state.counters["p99_ms"] = stats.Quantile(0.99) * 1000.0;
        state.counters["worst_ms"] = stats.Longest() * 1000.0;
        state.counters["over_budget"] = static_cast<double>(stats.OverBudget());
        state.counters["budget_ms"] = BudgetMs;
        state.counters["frames"] = static_cast<double>(stats.Frames());
    }
};

bool StartRenderedLevel(engine::Engine& engine) {
    if (engine.GetRenderer().Headless()) {
        return false;
    }
    engine::Random::Seed(1);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings settings;
    settings.pressPlay = true; // the character stands; crates and bombs keep falling
    game::OpenStartupScene(engine.Scenes(), settings);
    for (int i = 0; i < 60 * 3; ++i) {
        engine.Step(); // everything drawn once, so first-time rasterising is out of the way
    }
    return true;
}

sdk::adkit::AdSettings Serving(double latency) {
    sdk::adkit::AdSettings s;
    s.primary.fill = 1.0;
    s.primary.latency = latency;
    s.primary.closeAfter = 0.5;
    s.primary.length = 1.0;
    s.primary.rewardedLength = 1.0;
    return s;
}

// The same frames with no advertisement about: the baseline.
void BM_FramesWithoutAds(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings());
    if (!StartRenderedLevel(engine)) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    FrameTimes frames;
    for (auto _ : state) {
        for (int i = 0; i < 61; ++i) {
            frames.Step(engine);
        }
    }
    frames.Report(state);
}
BENCHMARK(BM_FramesWithoutAds)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each iteration loads an interstitial and a rewarded advertisement on the worker thread while the
// level runs and is drawn every frame.
void BM_FramesWhileAdsLoad(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings());
    sdk::adkit::AdSettings::Current() = Serving(0.05);
    if (!StartRenderedLevel(engine)) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    FrameTimes frames;
    double worstAnswer = 0.0;
    for (auto _ : state) {
        auto inter = std::make_shared<sdk::primaryads::InterstitialAd>("bench");
        auto rewarded = std::make_shared<sdk::primaryads::RewardedAd>("bench");
        inter->LoadAd({});
        rewarded->LoadAd({});
        while (!inter->IsLoaded() || !rewarded->IsLoaded()) {
            const int before = int(inter->IsLoaded()) + int(rewarded->IsLoaded());
            frames.Step(engine);
            if (int(inter->IsLoaded()) + int(rewarded->IsLoaded()) != before) {
                worstAnswer = std::max(worstAnswer, frames.lastMs); // a frame in which an answer arrived
            }
        }
    }
    frames.Report(state);
    state.counters["worst_answer_ms"] = worstAnswer;
    sdk::adkit::AdWorker::Shutdown();
    sdk::adkit::AdSettings::Current() = {};
}
BENCHMARK(BM_FramesWhileAdsLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each iteration shows a rewarded advertisement over the level (the first frame draws the house ad
// art), lets it run to its end and closes it; every frame is timed, the opening one included.
// With `disk` set, rasters go through a disk cache (as in the program), so the ad's art waits on
// disk until its show; the art's size follows the window's `height`.
void BM_FramesWhileAnAdShows(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    const bool disk = state.range(1) != 0;
    engine::EngineDef def = bench::EngineSettings();
    def.windowHeight = height;
    def.windowWidth = height * 16 / 9;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / ("cratefall-bench-ad-rasters-" + std::to_string(height));
    if (disk) {
        std::filesystem::remove_all(folder, ec);
        def.rasterCache = folder;
    }
    engine::Engine engine(std::move(def));
    sdk::adkit::AdSettings::Current() = Serving(0.0);
    if (!StartRenderedLevel(engine)) {
        state.SkipWithError("no offscreen video driver");
        return;
    }
    FrameTimes frames;
    double worstOpening = 0.0;
    double worstClosing = 0.0;
    for (auto _ : state) {
        auto rewarded = std::make_shared<sdk::primaryads::RewardedAd>("bench");
        rewarded->LoadAd({});
        while (!rewarded->IsLoaded()) {
            sdk::adkit::AdWorker::WaitIdle();
            engine.Step();
        }
        const auto t0 = std::chrono::steady_clock::now();
        rewarded->Show();
        engine.Step();
        const double opening =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        frames.stats.Add(opening / 1000.0);
        worstOpening = std::max(worstOpening, opening);
        while (!sdk::adkit::AdOverlay::Showing()->WatchedToEnd()) {
            frames.Step(engine);
        }
        sdk::adkit::AdOverlay::Showing()->Close();
        frames.Step(engine);
        worstClosing = std::max(worstClosing, frames.lastMs);
    }
    frames.Report(state);
    state.counters["worst_opening_ms"] = worstOpening;
    state.counters["worst_closing_ms"] = worstClosing;
    sdk::adkit::AdWorker::Shutdown();
    sdk::adkit::AdSettings::Current() = {};
    if (disk) {
        std::filesystem::remove_all(folder, ec);
    }
}
BENCHMARK(BM_FramesWhileAnAdShows)
    ->ArgNames({"height", "disk"})
    ->ArgsProduct({{720, 1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
