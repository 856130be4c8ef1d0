/*
 * Gives the wall time and a monotonic count, both of which can be frozen and moved by hand. While
 * stopped, the readers return the two stored counts instead of asking the system; StopAt sets
 * them, Advance moves them and Run goes back to the real clocks.
 */
#include "engine/core/Clock.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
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
    return static_cast<double>(Nanoseconds()) * 1e-9;
}

int64_t Clock::Nanoseconds() {
    return stopped.load() ? stoppedSteadyNs.load() : SteadyNs();
}

int64_t Clock::ToNanoseconds(double seconds) {
    // The clamp keeps llround within int64_t, so huge or infinite input ends at 9.0e18 either way.
    // NaN becomes 0, and 1.5 s becomes 1500000000.
    constexpr double Most = 9.0e18; // below the largest int64_t
    const double ns = seconds * 1e9;
    return std::isnan(ns) ? 0 : std::llround(std::clamp(ns, -Most, Most));
}

void Clock::StopAt(std::chrono::system_clock::time_point time) {
    // Stopping again while stopped changes only the wall time; the monotonic count stays where it
    // was.
    const int64_t steady = stopped.load() ? stoppedSteadyNs.load() : SteadyNs();
    stoppedWallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    stoppedSteadyNs = steady;
    // Set last, so a reader that sees the clock stopped finds both counts filled in.
    stopped = true;
}

void Clock::Advance(double seconds) {
    if (!stopped.load()) {
        return;
    }
    const int64_t ns = ToNanoseconds(seconds);
    stoppedWallNs += ns;
    // A negative step sets the wall time back, but the monotonic count must not go backwards.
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
