#pragma once
// The stand-in networks' own thread: loading and timing happen here, never on the main thread.
// A job runs on this thread once its delay has passed on engine::Clock::Nanoseconds(); jobs hand
// their results to the main thread through engine::MainThreadQueue.

#include <functional>

namespace sdk::adkit {

/// Static service over one common::WorkerThread shared by both networks; its rules apply.
class AdWorker final {
public:
    /// Static service only.
    AdWorker() = delete;

    /// Runs `job` on the worker thread `seconds` from now (the thread starts with the first job).
    static void After(double seconds, std::function<void()> job);
    /// Blocks until no job is due (tests with a stopped clock: advance it, then wait).
    static void WaitIdle();
    /// Drops every waiting job and stops the thread (program end, between tests).
    static void Shutdown();
    /// Jobs waiting, due or not.
    static int Waiting();
};

} // namespace sdk::adkit
