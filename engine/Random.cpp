#include "engine/Random.hpp"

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
    std::mt19937_64 engine{SystemSeed()};
};

Generator generator;

} // namespace

void Random::Seed(uint64_t seed) {
    const std::lock_guard lock(generator.mutex);
    generator.engine.seed(seed);
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    std::uniform_int_distribution<int32_t> distribution(minInclusive, maxExclusive - 1);
    const std::lock_guard lock(generator.mutex);
    return distribution(generator.engine);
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
