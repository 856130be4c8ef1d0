// From process start to the first rendered main-menu frame (SDL's offscreen driver), and the
// peak resident memory of a run that shows the main menu for a second.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Binary() {
    if (const char* env = std::getenv("CRATEFALL_BIN")) {
        return env;
    }
    // The benchmarks are built next to the program.
    return (std::filesystem::canonical("/proc/self/exe").parent_path() / "cratefall").string();
}

// Runs the program with the arguments; answers the peak resident set in KiB.
long RunOnce(const std::string& frames) {
    const std::string bin = Binary();
    const std::string data = (std::filesystem::temp_directory_path() / "cratefall-bench").string();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(bin.c_str(), bin.c_str(), "--frames", frames.c_str(), "--data-dir", data.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

void BM_StartToFirstMenuFrame(benchmark::State& state) {
    for (auto _ : state) {
        RunOnce("1");
    }
}
BENCHMARK(BM_StartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_MenuPeakMemory(benchmark::State& state) {
    long peak = 0;
    for (auto _ : state) {
        peak = RunOnce("60");
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_MenuPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
