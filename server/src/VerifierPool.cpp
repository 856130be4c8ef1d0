/*
 * Checks replays away from the caller's thread: Submit queues a job and returns the future of its
 * promise, and a worker in Work takes the oldest job and fulfils that promise. One mutex guards
 * the queue and the stop flag. The playback itself runs with the mutex released, so a long check
 * doesn't block Submit or the other workers.
 */
#include "VerifierPool.hpp"

#include <algorithm>
#include <exception>

namespace server {

VerifierPool::VerifierPool(const RunVerifier& verifier, size_t workers, size_t capacity)
    : verifier(verifier), capacity(std::max<size_t>(capacity, 1)) {
    for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) {
        threads.emplace_back([this] { Work(); });
    }
}

VerifierPool::~VerifierPool() {
    {
        const std::scoped_lock lock(mutex);
        // Set under the mutex, so a worker can't test the flag, miss the notification and then
        // sleep through the join.
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
    // The workers are joined, so the queue needs no lock; without an answer these futures would
    // throw broken_promise.
    for (Job& job : queue) {
        job.promise.set_value(Verdict::Refused("the server is shutting down"));
    }
}

std::optional<std::future<Verdict>> VerifierPool::Submit(std::string replay, VerifyLimits limits) {
    Job job{std::move(replay), limits, {}};
    std::future<Verdict> result = job.promise.get_future();
    {
        const std::scoped_lock lock(mutex);
        if (stopping || queue.size() >= capacity) {
            return std::nullopt;
        }
        queue.push_back(std::move(job));
    }
    wake.notify_one();
    return result;
}

size_t VerifierPool::QueueLength() const {
    const std::scoped_lock lock(mutex);
    return queue.size();
}

void VerifierPool::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            job = std::move(queue.front());
            queue.pop_front();
        }
        // The wait in the queue counts against the deadline.
        if (std::chrono::steady_clock::now() >= job.limits.deadline) {
            job.promise.set_value(Verdict::Refused(TimedOut));
            continue;
        }
        try {
            job.promise.set_value(verifier.Verify(job.replay, job.limits));
        } catch (const std::exception&) {
            // A verifier must not throw for bad input; if it does, the run is refused, not recorded.
            job.promise.set_value(Verdict::Refused("the replay could not be checked"));
        }
    }
}

} // namespace server
