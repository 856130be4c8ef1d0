/*
 * Counts requests and verification outcomes in atomics and keeps recent latencies in a ring
 * guarded by a mutex, from which Snapshot works out percentiles for its JSON.
 */
#include "Metrics.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace server {

void Metrics::Request(int status, double milliseconds) {
    ++requests;
    const int cls = status / 100;
    // 404 / 100 is class 4; a status such as 0 or 700 falls into slot 0.
    ++byClass[(cls >= 1 && cls <= 5) ? cls : 0];
    const std::scoped_lock lock(mutex);
    if (latencies.size() < Window) {
        latencies.push_back(milliseconds);
    } else {
        // Once full, `next` marks the oldest latency, starting at 0, and wraps after Window - 1.
        latencies[next] = milliseconds;
        next = (next + 1) % Window;
    }
}

void Metrics::Verification(bool ok) {
    ++(ok ? verified : refused);
}

void Metrics::VerificationDropped() {
    ++dropped;
}

nlohmann::json Metrics::Snapshot(size_t queueLength) const {
    std::vector<double> sorted;
    {
        // Only the copy is made under the lock, so sorting does not hold up Request.
        const std::scoped_lock lock(mutex);
        sorted = latencies;
    }
    std::sort(sorted.begin(), sorted.end());
    const auto percentile = [&](double p) {
        if (sorted.empty()) {
            return 0.0;
        }
        // Nearest rank: for 100 samples, p99 is 0.99 * 99 + 0.5 = 98.51, so index 98.
        const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
        return sorted[std::min(index, sorted.size() - 1)];
    };
    nlohmann::json statuses = nlohmann::json::object();
    static constexpr const char* names[] = {"other", "1xx", "2xx", "3xx", "4xx", "5xx"};
    for (size_t i = 0; i < byClass.size(); ++i) {
        statuses[names[i]] = byClass[i].load();
    }
    return {
        {"requests", {{"total", requests.load()}, {"byStatus", statuses}}},
        {"latencyMs", {{"p50", percentile(0.50)}, {"p99", percentile(0.99)}, {"samples", sorted.size()}}},
        {"verificationQueue", queueLength},
        {"verifications",
         {{"verified", verified.load()}, {"refused", refused.load()}, {"dropped", dropped.load()}}},
    };
}

} // namespace server
