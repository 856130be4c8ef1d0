#pragma once
// Counters for the metrics endpoint. Per process: a scraper asks each process.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace server {

/// Thread-safe.
class Metrics final {
public:
    /// Records one answered request: its status and how long it took, in milliseconds.
    void Request(int status, double milliseconds);
    /// Records one verification's outcome.
    void Verification(bool verified);
    /// Records a run refused because the verification queue was full or the verification timed out.
    void VerificationDropped();

    /// The counters as JSON; `queueLength`: runs now waiting for a worker.
    nlohmann::json Snapshot(size_t queueLength) const;

private:
    /// Latencies kept for the percentiles: the most recent ones.
    static constexpr size_t Window = 4096;

    std::atomic<uint64_t> requests{0};
    std::array<std::atomic<uint64_t>, 6> byClass{}; // 0 for odd statuses, then 1xx to 5xx
    std::atomic<uint64_t> verified{0};
    std::atomic<uint64_t> refused{0};
    std::atomic<uint64_t> dropped{0};
    mutable std::mutex mutex;
    std::vector<double> latencies;
    size_t next = 0;
};

} // namespace server
