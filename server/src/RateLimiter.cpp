/*
 * Each key has a bucket that is refilled lazily: Allow works out the tokens earned since the key's
 * last call, then takes one if it can. Allow holds the mutex throughout, including while Prune
 * drops idle buckets.
 */
#include "RateLimiter.hpp"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
// Buckets of keys that stayed quiet this long are full again and can go; keeps memory bounded under
// traffic from many addresses.
constexpr std::chrono::seconds PruneEvery{60};
} // namespace

// The lower bounds keep the divisions by `perSecond` finite and let a bucket hold at least one
// whole token.
RateLimiter::RateLimiter(double perSecond, double burst)
    : perSecond(std::max(perSecond, 1e-9)), burst(std::max(burst, 1.0)) {}

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
    const std::scoped_lock lock(mutex);
    Prune(now);
    auto [it, fresh] = buckets.try_emplace(key, Bucket{burst, now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double elapsed = std::chrono::duration<double>(now - bucket.at).count();
        bucket.tokens = std::min(burst, bucket.tokens + std::max(elapsed, 0.0) * perSecond);
        bucket.at = now;
    }
    if (bucket.tokens < 1.0) {
        return false;
    }
    bucket.tokens -= 1.0;
    return true;
}

int RateLimiter::RetryAfterSeconds() const {
    return std::max(1, static_cast<int>(std::ceil(1.0 / perSecond)));
}

void RateLimiter::Prune(Clock::time_point now) {
    if (now - lastPrune < PruneEvery) {
        return;
    }
    lastPrune = now;
    // Time to fill an empty bucket: burst 10 at 0.5 per second takes 20 seconds. Dropping a bucket
    // idle for longer loses nothing, as a new one starts full.
    const auto refill = std::chrono::duration<double>(burst / perSecond);
    std::erase_if(buckets, [&](const auto& entry) {
        return now - entry.second.at > std::chrono::duration_cast<Clock::duration>(refill);
    });
}

} // namespace server
