#pragma once
// How long frames take to do their work (everything before the wait for the next frame), kept as a
// fine histogram so that a run of hours costs the same few kilobytes as one of seconds.

#include <array>
#include <cstdint>
#include <string>

namespace engine {

/// Counts frame work times. Main thread only (one per engine; benchmarks may keep their own).
class FrameStats final {
public:
    /// The budget of one frame at 60 frames per second, in seconds.
    static constexpr double FrameBudget = 1.0 / 60.0;

    /// Counts one frame whose work took `seconds` (negative counts as 0).
    void Add(double seconds);
    /// Frames counted so far.
    uint64_t Frames() const { return frames; }
    /// The work time that `fraction` (0..1) of the frames stay at or under, in seconds, to a hundredth
    /// of a millisecond (the longest frame for 1); 0 before the first frame.
    double Quantile(double fraction) const;
    /// The longest frame's work, in seconds.
    double Longest() const { return longest; }
    /// Frames whose work took longer than 16.7 ms (rounded as the report shows it).
    uint64_t OverBudget() const { return over; }
    /// One line: "frames: N, work p50 X ms, p99 Y ms, max Z ms, over 16.7 ms: K".
    std::string Report() const;

private:
    static constexpr double BucketSeconds = 1e-5; // a hundredth of a millisecond, rounded to
    static constexpr size_t Buckets = 20000;      // up to 200 ms; longer frames share the last
    std::array<uint32_t, Buckets> counts{};
    uint64_t frames = 0;
    uint64_t over = 0;
    double longest = 0.0;
};

} // namespace engine
