#pragma once
// The wall clock and a monotonic seconds count, both of which tests can stop and move by hand.
// Safe from any thread.

#include <chrono>
#include <cstdint>

namespace engine {

/// Static service; its state is shared by the whole process, not tied to an engine.
class Clock final {
public:
    /// Static service only.
    Clock() = delete;

    /// The current wall-clock time (the system's, unless stopped for a test).
    static std::chrono::system_clock::time_point Now();
    /// Seconds on a monotonic count that only moves forward (unless stopped for a test).
    static double Seconds();
    /// The same count in whole nanoseconds. Exact: a wait of `ToNanoseconds(s)` from a reading ends
    /// exactly when a stopped clock has been moved by Advance(s), wherever the count stands, which a
    /// sum of seconds as doubles does not promise (near a power of two it can come out one step short).
    static int64_t Nanoseconds();
    /// Seconds as whole nanoseconds, the nearest, as Advance counts them (clamped to about 285 years).
    static int64_t ToNanoseconds(double seconds);

    /// Stops both clocks: Now() answers `time` and Seconds() stays where it is until Advance.
    static void StopAt(std::chrono::system_clock::time_point time);
    /// Moves the stopped clocks by `seconds` (negative sets the wall clock back, as a player may do;
    /// the monotonic count never goes back).
    static void Advance(double seconds);
    /// Back to the system's clocks.
    static void Run();
    /// True while stopped.
    static bool Stopped();
};

} // namespace engine
