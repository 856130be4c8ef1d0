#include "engine/platform/Random.hpp"

#include "platform/MersenneTwister64.hpp"
#include "platform/PlatformState.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace engine {
namespace {

uint64_t SystemSeed() {
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source: the clock alone still varies from run to run.
    }
    return seed;
}

struct Generator {
    std::mutex mutex;
    MersenneTwister64 engine{SystemSeed()};
};

Generator generator;

} // namespace

void platform::ResetRandom() {
    const std::lock_guard lock(generator.mutex);
    generator.engine.Seed(SystemSeed());
}

void Random::Seed(uint64_t seed) {
    const std::lock_guard lock(generator.mutex);
    generator.engine.Seed(seed);
}

std::string Random::State() {
    const std::lock_guard lock(generator.mutex);
    return generator.engine.State();
}

bool Random::Restore(const std::string& state) {
    MersenneTwister64 restored;
    if (!restored.Restore(state)) {
        return false;
    }
    const std::lock_guard lock(generator.mutex);
    generator.engine = restored;
    return true;
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    // The standard's distributions are not the same algorithm in every library, so the raw 64-bit
    // output is mapped here: the same seed then gives the same run on every platform. The top 32 bits
    // are scaled by multiplication, and the few draws that would favour some values are rejected
    // (Lemire's method), so every value of the range is equally likely.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    const std::lock_guard lock(generator.mutex);
    if (span == (UINT64_C(1) << 32)) {
        return static_cast<int32_t>(static_cast<int64_t>(minInclusive) +
                                    static_cast<int64_t>(generator.engine() >> 32));
    }
    uint64_t scaled = (generator.engine() >> 32) * span;
    if (static_cast<uint32_t>(scaled) < span) {
        const uint64_t threshold = ((UINT64_C(1) << 32) - span) % span;
        while (static_cast<uint32_t>(scaled) < threshold) {
            scaled = (generator.engine() >> 32) * span;
        }
    }
    return static_cast<int32_t>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(scaled >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (std::isnan(minInclusive) || std::isnan(maxInclusive)) {
        return minInclusive;
    }
    uint64_t bits = 0;
    {
        const std::lock_guard lock(generator.mutex);
        bits = generator.engine();
    }
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1, which uniform_real_distribution
    // (half-open) never does for the upper end.
    constexpr double steps = static_cast<double>((UINT64_C(1) << 24) - 1);
    const double unit = static_cast<double>(bits >> 40) / steps;
    // Doubles keep the span finite even for bounds near +-FLT_MAX.
    const double value = minInclusive + unit * (static_cast<double>(maxInclusive) - minInclusive);
    if (std::isnan(value)) {
        return minInclusive; // infinite bounds: no uniform draw exists
    }
    const float low = std::min(minInclusive, maxInclusive);
    const float high = std::max(minInclusive, maxInclusive);
    return std::clamp(static_cast<float>(value), low, high);
}

} // namespace engine
