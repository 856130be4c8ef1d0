#pragma once
// Replays are played back on a fixed number of worker threads fed by a bounded queue, so a flood of
// submissions costs a bounded amount of CPU and memory: past the queue's capacity a run is refused at
// once instead of waiting without end.

#include "RunVerifier.hpp"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {

/// Thread-safe. Joins its workers when destroyed; runs still queued then are refused.
class VerifierPool final {
public:
    /// `verifier` must outlive the pool. `workers` and `capacity` are at least 1.
    VerifierPool(const RunVerifier& verifier, size_t workers, size_t capacity);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    /// Queues `replay` for verification; nullopt when the queue is full. A run whose deadline has
    /// passed before a worker takes it is refused without being played.
    std::optional<std::future<Verdict>> Submit(std::string replay, VerifyLimits limits);
    /// Runs waiting for a worker.
    size_t QueueLength() const;

    static constexpr const char* TimedOut = VerifyTimedOut;

private:
    struct Job {
        std::string replay;
        VerifyLimits limits;
        std::promise<Verdict> promise;
    };
    void Work();

    const RunVerifier& verifier;
    const size_t capacity;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

} // namespace server
