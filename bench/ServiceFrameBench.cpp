// Frames of the rendered Summer level while games-service calls are in flight: every frame sends
// achievement reports, a score and a leaderboard load, whose answers come back from the service's
// thread (which writes its file durably) through the main-thread queue. No frame should stall on
// the service. Counters: median and worst frame against the 60 fps budget, and the calls answered.

#include "engine/core/Engine.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "game/scenes/GameScenes.hpp"
#include "sdk/gameservice/GamesClient.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace gs = sdk::gameservice;
constexpr double BudgetMs = 1000.0 / 60.0;
constexpr const char* Board = "CgkI_cratefall_leaderboard_endless";
const char* const Achievements[] = {"CgkI_cratefall_zero_hero", "CgkI_cratefall_this_is_too_easy",
                                    "CgkI_cratefall_box_collector_pro", "CgkI_cratefall_box_catch_king",
                                    "CgkI_cratefall_100000_club"};

std::filesystem::path StoreFile() {
    return std::filesystem::temp_directory_path() / ("cratefall-bench-" + std::to_string(getpid())) /
           "gameservice.db";
}

// The level running, the service on a file, a player signed in.
bool Prepare(engine::Engine& engine) {
    if (engine.GetRenderer().Headless()) {
        return false;
    }
    std::filesystem::remove_all(StoreFile().parent_path());
    gs::ServiceSettings settings;
    settings.latency = 0.05;
    gs::GamesService::Start(gs::GamesService::OpenStore(StoreFile().string()),
                            gs::Registration::Load("sdk/games_registration.xml"), settings);
    engine::Random::Seed(1);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings session;
    session.pressPlay = true;
    game::OpenStartupScene(engine.Scenes(), session);
    for (int i = 0; i < 60 * 3; ++i) {
        engine.Step(); // everything drawn once, so first-time rasterising is out of the way
    }
    gs::GamesClient::Authenticate(false, nullptr);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!gs::GamesClient::IsAuthenticated() && std::chrono::steady_clock::now() < giveUp) {
        if (gs::SignInScreen* screen = gs::SignInScreen::Showing()) {
            screen->Confirm();
        }
        engine.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the service answers in real time
    }
    for (int i = 0; i < 60; ++i) {
        engine.Step(); // the screen gone
    }
    return gs::GamesClient::IsAuthenticated();
}

void Report(benchmark::State& state, std::vector<double> ms, int answered) {
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["budget_ms"] = BudgetMs;
    state.counters["answered"] = answered;
}

void LevelFrames(benchmark::State& state, bool callsInFlight) {
    engine::Engine engine(bench::EngineSettings());
    if (!Prepare(engine)) {
        state.SkipWithError("no renderer or no sign-in");
        gs::GamesService::Stop();
        return;
    }
    std::vector<double> ms;
    int answered = 0;
    int64_t score = 0;
    for (auto _ : state) {
        if (callsInFlight) {
            for (const char* id : Achievements) {
                gs::GamesClient::ReportProgress(id, 100.0, [&answered](bool) { ++answered; });
            }
            gs::GamesClient::ReportScore(score += 10, Board, [&answered](bool) { ++answered; });
            gs::GamesClient::LoadScores(Board, gs::LeaderboardStart::PlayerCentered, 1,
                                        gs::LeaderboardCollection::Public, gs::LeaderboardTimeSpan::AllTime,
                                        [&answered](const gs::LeaderboardScoreData&) { ++answered; });
        }
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    Report(state, std::move(ms), answered);
    gs::GamesService::Stop();
    std::filesystem::remove_all(StoreFile().parent_path());
}

void BM_LevelFrameWithoutServiceCalls(benchmark::State& state) {
    LevelFrames(state, false);
}
void BM_LevelFrameWithServiceCallsInFlight(benchmark::State& state) {
    LevelFrames(state, true);
}

BENCHMARK(BM_LevelFrameWithoutServiceCalls)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrameWithServiceCallsInFlight)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
