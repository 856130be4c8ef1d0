#include "engine/core/FrameStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {
// 16.7 ms as the report names it: a frame of 16.68 ms is over, one of exactly 1/60 s is not.
constexpr double ReportedBudget = 0.0167;
} // namespace

void FrameStats::Add(double seconds) {
    seconds = std::max(0.0, seconds);
    const auto bucket = std::min(Buckets - 1, static_cast<size_t>(std::lround(seconds / BucketSeconds)));
    ++counts[bucket];
    ++frames;
    if (seconds > ReportedBudget) {
        ++over;
    }
    longest = std::max(longest, seconds);
}

double FrameStats::Quantile(double fraction) const {
    if (frames == 0) {
        return 0.0;
    }
    if (fraction >= 1.0) {
        return longest;
    }
    // The smallest bucket with at least ceil(fraction * frames) frames at or below it.
    const auto wanted = std::max<uint64_t>(
        1, static_cast<uint64_t>(std::ceil(std::max(0.0, fraction) * static_cast<double>(frames))));
    uint64_t seen = 0;
    for (size_t i = 0; i < Buckets; ++i) {
        seen += counts[i];
        if (seen >= wanted) {
            if (i == Buckets - 1) {
                return longest; // the frames past the histogram: the longest is the one known figure
            }
            // Buckets are centred on whole hundredths, never beyond the longest frame actually seen.
            return std::min(longest, static_cast<double>(i) * BucketSeconds);
        }
    }
    return longest;
}

std::string FrameStats::Report() const {
    char line[160];
    std::snprintf(line, sizeof line,
                  "frames: %llu, work p50 %.2f ms, p99 %.2f ms, max %.2f ms, over 16.7 ms: %llu",
                  static_cast<unsigned long long>(frames), Quantile(0.5) * 1000.0, Quantile(0.99) * 1000.0,
                  longest * 1000.0, static_cast<unsigned long long>(over));
    return line;
}

} // namespace engine
