// The Summer level: its busiest headless frame, autoplay speed, and a rendered frame.

#include "engine/core/Engine.hpp"
#include "engine/core/Template.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/WorldText.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "tests/sdk/StandInAds.hpp"

#include "bench/BenchEngine.hpp"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cstdlib>

namespace {

void StartLevel(engine::Engine& engine, bool autoplay) {
    engine::Random::Seed(1);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings settings;
    settings.pressPlay = true;
    settings.autoplay = autoplay;
    game::OpenStartupScene(engine.Scenes(), settings);
    for (int i = 0; i < 10 && game::CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
}

// Twenty seconds into an autoplayed run: a stack, falling objects, texts.
void PlayTwentySeconds(engine::Engine& engine) {
    StartLevel(engine, true);
    for (int i = 0; i < 60 * 20; ++i) {
        engine.Step();
    }
}

// False, with the benchmark skipped, where there is no offscreen video driver to draw with.
bool Drawn(engine::Engine& engine, benchmark::State& state) {
    if (engine.GetRenderer().Headless()) {
        state.SkipWithError("no offscreen video driver");
        return false;
    }
    return true;
}

// 30 objects hanging in the air, a full stack of 10 and 20 texts that stay.
void FillBusiestScene(engine::Engine& engine) {
    game::ObjectSpawner& spawner = *game::ObjectSpawner::Instance;
    spawner.StopSpawner();
    const engine::Template templates[] = {game::NormalBoxTemplate(), game::BombTemplate(),
                                          game::BonusItemTemplate()};
    for (int i = 0; i < 30; ++i) {
        engine::GameObject& o =
            engine::Instantiate(templates[i % 3], {-4.0f + 0.27f * static_cast<float>(i),
                                                   0.5f + 0.05f * static_cast<float>(i % 7), 0});
        o.GetComponent<engine::Body>()->Native()->SetGravityScale(0.0f);
        spawner.ObjectsInScene.push_back(&o);
    }
    game::CharacterController& me = *game::CharacterController::Instance();
    engine::Transform& stack = me.PlayerPosition->GetTransform();
    for (int i = 0; i < 10; ++i) {
        engine::GameObject& crate = engine::Instantiate(game::NormalBoxTemplate(), {0, 0, 0});
        engine::GameObject::Destroy(crate.GetComponent<engine::Body>());
        crate.GetTransform().SetParent(&stack);
        crate.GetTransform().SetLocalPosition({0.0f, 4.5f * static_cast<float>(i + 1), 0.0f});
    }
    me.TotalObjects = 10;
    me.HasObject = true;
    for (int i = 0; i < 20; ++i) {
        engine::GameObject& t = engine::Instantiate(game::FloatingTextTemplate(),
                                                    {-3.0f + 0.3f * static_cast<float>(i), 1.0f, 0});
        t.GetComponent<game::FloatingText>()->DestroyTime = 1e6f;
        t.GetComponent<engine::WorldText>()->text = "80";
    }
    engine.Step();
}

void BM_BusiestLevelFrame(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings(true));
    StartLevel(engine, false);
    FillBusiestScene(engine);
    for (auto _ : state) {
        engine.Step();
    }
}
BENCHMARK(BM_BusiestLevelFrame)->Unit(benchmark::kMicrosecond);

void BM_AutoplayGameTime(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings(true));
    StartLevel(engine, true);
    constexpr int Frames = 60 * 60; // one minute of play per iteration
    double wall = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Frames; ++i) {
            engine.Step();
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["game_s_per_wall_s"] = 60.0 * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_AutoplayGameTime)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderedLevelFrame(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings(false));
    if (!Drawn(engine, state)) {
        return;
    }
    PlayTwentySeconds(engine);
    for (auto _ : state) {
        engine.GetRenderer().Invalidate(); // an unchanged frame would not be drawn at all
        engine.GetRenderer().Render();
    }
}
BENCHMARK(BM_RenderedLevelFrame)->Unit(benchmark::kMillisecond);

// Plays 20 s of the level with the autoplayer, lets the run end by itself, then `framesAfter` more
// frames; false when it did not end within three minutes.
bool PlayUntilGameOver(engine::Engine& engine, int framesAfter) {
    PlayTwentySeconds(engine);
    game::AutoPlayer::Instance()->steer = false;
    const auto over = [] {
        return game::GameManager::Instance()->GameState() == game::GameManager::GAMEOVER;
    };
    for (int i = 0; i < 60 * 180 && !over(); ++i) {
        engine.Step();
    }
    if (!over()) {
        return false;
    }
    for (int i = 0; i < framesAfter; ++i) {
        engine.Step();
    }
    return true;
}

// The game-over panel with the continue offer counting down, over the level it ended.
void BM_RenderedGameOverFrame(benchmark::State& state) {
    sdk::test::StandInAds networks{sdk::test::AlwaysServing()}; // the continue offer shows at game over
    engine::Engine engine(bench::EngineSettings(false));
    if (!Drawn(engine, state)) {
        return;
    }
    if (!PlayUntilGameOver(engine, 60)) { // a second into the countdown
        state.SkipWithError("the run did not end");
        return;
    }
    for (auto _ : state) {
        engine.GetRenderer().Invalidate();
        engine.GetRenderer().Render();
    }
}
BENCHMARK(BM_RenderedGameOverFrame)->Unit(benchmark::kMillisecond);

// Whole frames as the player gets them (logic, then drawing what changed): in play, and on the
// game-over panel while its countdown runs.
void StepFrames(benchmark::State& state, engine::Engine& engine) {
    for (auto _ : state) {
        engine.Step();
    }
}

void BM_LevelFrame(benchmark::State& state) {
    engine::Engine engine(bench::EngineSettings(false));
    if (!Drawn(engine, state)) {
        return;
    }
    PlayTwentySeconds(engine);
    StepFrames(state, engine);
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_GameOverFrame(benchmark::State& state) {
    sdk::test::StandInAds networks{sdk::test::AlwaysServing()}; // the continue offer shows at game over
    engine::Engine engine(bench::EngineSettings(false));
    if (!Drawn(engine, state)) {
        return;
    }
    if (!PlayUntilGameOver(engine, 30)) { // the panel is up, the countdown running
        state.SkipWithError("the run did not end");
        return;
    }
    StepFrames(state, engine);
}
BENCHMARK(BM_GameOverFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

BENCHMARK_MAIN();
