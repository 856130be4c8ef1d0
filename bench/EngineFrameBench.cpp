// One headless frame with N live objects that have bodies and trigger colliders.

#include "engine/core/Engine.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Sprite.hpp"

#include <benchmark/benchmark.h>

namespace {

// Times how one engine step grows with the object count: the scene callback builds the boxes, one
// step runs untimed, and the loop then steps that same scene. This component gives each box an
// update to run.
class Spin final : public engine::Component {
public:
    int ticks = 0;
    void OnUpdate() override { ++ticks; }
};

void BM_HeadlessFrame(benchmark::State& state) {
    engine::EngineDef def;
    def.headless = true;
    def.fixedFrameTime = 1.0 / 60.0;
    engine::Engine engine(std::move(def));
    const int count = static_cast<int>(state.range(0));
    engine.Scenes().Register("Bench", [count](engine::Scene& s) {
        // Rows hold 100 boxes, 3 units apart: box 250 lands at x = 150, y = 6.
        for (int i = 0; i < count; ++i) {
            engine::GameObject& o = s.CreateObject("Box");
            // Spread out on a grid so that few pairs touch, as falling objects do.
            o.GetTransform().SetLocalPosition(
                {static_cast<float>(i % 100) * 3.0f, static_cast<float>(i / 100) * 3.0f, 0});
            // With no gravity and one shared velocity, speeds don't build up, however many
            // iterations run.
            engine::BodyDef body;
            body.gravityScale = 0.0f;
            o.AddComponent<engine::Body>(body).SetVelocity({0.0f, -1.0f});
            o.AddComponent<engine::Collider>();
            o.AddComponent<engine::Sprite>("art/crate.svg", engine::Vec2{1, 1});
            o.AddComponent<Spin>();
        }
    });
    engine.Scenes().OpenFirst("Bench");
    // Keeps first-frame work out of the timing.
    engine.Step();
    for (auto _ : state) {
        engine.Step();
    }
    // The N that Complexity() fits the times against, for runs of 10, 100, 1000 and 10000.
    state.SetComplexityN(count);
    state.counters["objects"] = count;
}
BENCHMARK(BM_HeadlessFrame)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
