#pragma once
// A stand-in SDK's own thread: its slow work (network round trips, loading, timing) happens here,
// never on the main thread. A job runs once its delay has passed on engine::Clock's monotonic count
// (in whole nanoseconds, so a stopped clock moved by exactly the delay makes it due), so a
// test that stops the clock decides when; jobs hand their results to the main thread through
// engine::MainThreadQueue. Each stand-in SDK owns one, as each real SDK has threads of its own.

#include <functional>
#include <memory>

namespace sdk::common {

/// After and Waiting are safe from any thread; WaitIdle and Shutdown belong to the main thread. Where the
/// platform has no threads, due jobs run on the main thread once per frame instead.
class WorkerThread final {
public:
    /// No thread yet: it starts with the first job.
    WorkerThread();
    /// Runs its jobs on the main thread, from the frame's main-thread queue, as where the platform
    /// has no threads (tests of that path use it on any platform).
    struct OnMainThread {};
    explicit WorkerThread(OnMainThread);
    /// Drops the waiting jobs and joins the thread.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    /// Runs `job` on the thread `seconds` from now (the thread starts with the first job).
    void After(double seconds, std::function<void()> job);
    /// Blocks until no job is due and none runs (tests and simulated runs with a stopped clock:
    /// advance it, then wait).
    void WaitIdle();
    /// Drops every waiting job and stops the thread; the next job starts it again.
    void Shutdown();
    /// Jobs waiting, due or not.
    int Waiting();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace sdk::common
