// Replays: how many times real time a run plays back headless, what a minute of play costs on disk,
// and what recording costs a frame (the state hash is most of it).

#include "app/ReplaySession.hpp"
#include "engine/core/Engine.hpp"
#include "engine/platform/Random.hpp"
#include "game/character/CharacterController.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/StateHash.hpp"
#include "game/scenes/GameScenes.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <ctime>
#include <memory>
#include <optional>

namespace {

void StartAutoplay(engine::Engine& engine) {
    engine::Random::Seed(1);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings settings;
    settings.autoplay = true;
    game::OpenStartupScene(engine.Scenes(), settings);
}

double Seconds(const game::ReplayData& run) {
    double seconds = 0.0;
    for (const uint32_t bits : run.frameBits) {
        seconds += static_cast<double>(std::bit_cast<float>(bits));
    }
    return seconds;
}

// The built-in player's first run, recorded once for every benchmark here.
const game::ReplayData& RecordedRun() {
    static std::optional<game::ReplayData> run;
    if (!run) {
        game::ReplayDesk::Record({});
        {
            engine::Engine engine(bench::EngineSettings(true));
            StartAutoplay(engine);
            for (int i = 0; i < 60 * 900 && !game::ReplayDesk::LastRecorded(); ++i) {
                engine.Step();
            }
        }
        run = game::ReplayDesk::LastRecorded().value_or(game::ReplayData());
        game::ReplayDesk::Stop();
    }
    return *run;
}

// The share of a 60 fps frame (16.7 ms) that one iteration took, in percent, from the processor time
// the timed loop used since `started`.
void BudgetShare(benchmark::State& state, std::clock_t started) {
    const double seconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
    state.counters["percent_of_frame"] = seconds / static_cast<double>(state.iterations()) * 60.0 * 100.0;
}

void BM_ReplayPlaybackHeadless(benchmark::State& state) {
    const game::ReplayData& run = RecordedRun();
    for (auto _ : state) {
        const game::ReplayDesk::Verdict verdict = app::PlayReplay(run);
        if (!verdict.finished || verdict.diverged) {
            state.SkipWithError("the recorded run did not verify");
            return;
        }
    }
    // Seconds of play per second of benchmark: how many times real time.
    state.counters["times_real_time"] = benchmark::Counter(
        Seconds(run) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["run_seconds"] = Seconds(run);
}
BENCHMARK(BM_ReplayPlaybackHeadless)->Unit(benchmark::kMillisecond);

void BM_ReplayFileSize(benchmark::State& state) {
    const game::ReplayData& run = RecordedRun();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = game::ReplayFile::Encode(run).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_minute"] = static_cast<double>(bytes) / (Seconds(run) / 60.0);
}
BENCHMARK(BM_ReplayFileSize)->Unit(benchmark::kMillisecond);

// One autoplayed frame of a level in play, recorded (1) or not (0): the difference is what
// recording costs a frame.
void BM_AutoplayFrame(benchmark::State& state) {
    if (state.range(0) != 0) {
        game::ReplayDesk::Record({});
    }
    {
        engine::Engine engine(bench::EngineSettings(true));
        StartAutoplay(engine);
        for (int i = 0; i < 60 * 20; ++i) {
            engine.Step();
        }
        const std::clock_t started = std::clock();
        for (auto _ : state) {
            engine.Step();
        }
        BudgetShare(state, started);
    }
    game::ReplayDesk::Stop();
}
BENCHMARK(BM_AutoplayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The state hash of a level twenty seconds into a run, which the recorder takes every frame.
void BM_StateHash(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings(true));
    StartAutoplay(engine);
    for (int i = 0; i < 60 * 20; ++i) {
        engine.Step();
    }
    const std::clock_t started = std::clock();
    for (auto _ : state) {
        benchmark::DoNotOptimize(game::StateHash::Now());
    }
    BudgetShare(state, started);
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

// What the recorder adds to a frame besides the hash: the frame's time and the frame's inputs
// appended to a run as long as the first autoplayed one.
void BM_RecordFrameAppend(benchmark::State& state) {
    const game::ReplayData& run = RecordedRun();
    game::ReplayData copy;
    std::size_t i = 0;
    const std::clock_t started = std::clock();
    for (auto _ : state) {
        if (i == run.frameBits.size()) {
            state.PauseTiming();
            copy = game::ReplayData();
            i = 0;
            state.ResumeTiming();
        }
        copy.frameBits.push_back(run.frameBits[i]);
        ++i;
        benchmark::DoNotOptimize(copy.frameBits.data());
    }
    BudgetShare(state, started);
}
BENCHMARK(BM_RecordFrameAppend)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
