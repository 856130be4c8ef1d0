// How long the start-up sound rendering takes. The music loop is the heavy one; the game renders
// it on a worker thread while the menu is up, and starts the music once it is ready.

#include "engine/audio/Synth.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace engine {
namespace {

// Looks for assets/sounds from the working directory and from the program's folder upwards.
std::filesystem::path FindSounds(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path starts[] = {std::filesystem::current_path(ec),
                                            std::filesystem::absolute(argv0, ec).parent_path()};
    for (const std::filesystem::path& start : starts) {
        for (std::filesystem::path dir = start; !dir.empty(); dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "assets" / "sounds", ec)) {
                return dir / "assets" / "sounds";
            }
            if (dir == dir.parent_path()) {
                break;
            }
        }
    }
    return {};
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RenderRecipe(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        Synth::Pcm pcm = Synth::Render(text);
        benchmark::DoNotOptimize(pcm.samples.data());
        state.counters["seconds"] = pcm.Seconds();
    }
}

} // namespace
} // namespace engine

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path sounds = engine::FindSounds(argv[0]);
    if (sounds.empty()) {
        std::cerr << "SynthBench: cannot find assets/sounds; run it from inside the source tree\n";
        return 1;
    }
    for (const char* name : {"music", "collect", "collect2", "explode"}) {
        const std::string text = engine::ReadText(sounds / (std::string(name) + ".recipe"));
        benchmark::RegisterBenchmark((std::string("Render/") + name).c_str(), engine::RenderRecipe, text)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
