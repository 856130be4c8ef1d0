#include "engine/core/Clock.hpp"

#include <atomic>
#include <cstdint>

namespace engine {

namespace {
std::atomic<bool> stopped{false};
std::atomic<int64_t> stoppedWallNs{0};   // wall time since the epoch while stopped
std::atomic<int64_t> stoppedSteadyNs{0}; // monotonic count while stopped

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::chrono::system_clock::time_point Clock::Now() {
    if (stopped.load()) {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::nanoseconds(stoppedWallNs.load())));
    }
    return std::chrono::system_clock::now();
}

double Clock::Seconds() {
    const int64_t ns = stopped.load() ? stoppedSteadyNs.load() : SteadyNs();
    return static_cast<double>(ns) * 1e-9;
}

void Clock::StopAt(std::chrono::system_clock::time_point time) {
    const int64_t steady = stopped.load() ? stoppedSteadyNs.load() : SteadyNs();
    stoppedWallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    stoppedSteadyNs = steady;
    stopped = true;
}

void Clock::Advance(double seconds) {
    if (!stopped.load()) {
        return;
    }
    const auto ns = static_cast<int64_t>(seconds * 1e9);
    stoppedWallNs += ns;
    if (ns > 0) {
        stoppedSteadyNs += ns;
    }
}

void Clock::Run() {
    stopped = false;
}
bool Clock::Stopped() {
    return stopped.load();
}

} // namespace engine
