#pragma once
// Token buckets keyed by address or account. Each server process keeps its own: with several processes
// behind one balancer a client gets at most the rate times the number of processes, which is what
// these limits are for (stopping floods), not exact quotas.

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace server {

/// Thread-safe.
class RateLimiter final {
public:
    using Clock = std::chrono::steady_clock;

    /// `perSecond`: tokens added per second; `burst`: most tokens a key holds.
    RateLimiter(double perSecond, double burst);

    /// Takes one token for `key`; false (and nothing taken) when its bucket is empty.
    bool Allow(const std::string& key, Clock::time_point now = Clock::now());
    /// Whole seconds until `key` has a token again (at least 1); for Retry-After.
    int RetryAfterSeconds() const;

private:
    struct Bucket {
        double tokens = 0.0;
        Clock::time_point at;
    };
    void Prune(Clock::time_point now);

    const double perSecond;
    const double burst;
    std::mutex mutex;
    std::map<std::string, Bucket> buckets;
    Clock::time_point lastPrune;
};

} // namespace server
