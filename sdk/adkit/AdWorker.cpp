/*
 * Runs delayed jobs one at a time on a single thread that starts with the first job. After stamps
 * a job with its due time and wakes the thread, whose loop takes the earliest due job and runs it
 * outside the lock. WaitIdle sleeps on a second condition until nothing is due or running.
 */
#include "sdk/adkit/AdWorker.hpp"

#include "engine/Clock.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sdk::adkit {

namespace {
struct Job {
    double due;
    std::function<void()> work;
};

struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Job> jobs;
    std::thread thread;
    bool stopping = false;
    bool busy = false;

    ~Worker() { Stop(); }

    bool AnyDue(double now) const {
        for (const Job& j : jobs) {
            if (j.due <= now) {
                return true;
            }
        }
        return false;
    }

    void Run() {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            const double now = engine::Clock::Seconds();
            auto due = jobs.end();
            for (auto it = jobs.begin(); it != jobs.end(); ++it) {
                // The strict comparison keeps queue order among equal times: with dues 3, 2, 2 at
                // time 5, the second entry is taken.
                if (it->due <= now && (due == jobs.end() || it->due < due->due)) {
                    due = it;
                }
            }
            if (due == jobs.end()) {
                idle.notify_all();
                // The clock may be stopped and moved by hand, so look again now and then.
                wake.wait_for(guard, std::chrono::milliseconds(5));
                continue;
            }
            std::function<void()> work = std::move(due->work);
            jobs.erase(due);
            // Set before unlocking: the job has already left the list, so only this flag tells
            // WaitIdle that it still runs.
            busy = true;
            // A job may call After itself, which takes this same mutex.
            guard.unlock();
            work();
            guard.lock();
            busy = false;
        }
        idle.notify_all();
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            jobs.clear();
        }
        // The lock is released by now, because the thread needs it to see the flag and leave. A
        // job already running is finished first, not interrupted.
        wake.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
        // Cleared so that a thread started by a later After does not leave its loop at once.
        stopping = false;
    }
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}
} // namespace

void AdWorker::After(double seconds, std::function<void()> job) {
    Worker& w = TheWorker();
    {
        const std::lock_guard<std::mutex> guard(w.lock);
        w.jobs.push_back({engine::Clock::Seconds() + seconds, std::move(job)});
        if (!w.thread.joinable()) {
            w.thread = std::thread([&w] { w.Run(); });
        }
    }
    w.wake.notify_all();
}

void AdWorker::WaitIdle() {
    Worker& w = TheWorker();
    std::unique_lock<std::mutex> guard(w.lock);
    if (!w.thread.joinable()) {
        return;
    }
    w.wake.notify_all();
    w.idle.wait(guard, [&] { return !w.busy && !w.AnyDue(engine::Clock::Seconds()); });
}

void AdWorker::Shutdown() { TheWorker().Stop(); }

int AdWorker::Waiting() {
    Worker& w = TheWorker();
    const std::lock_guard<std::mutex> guard(w.lock);
    return static_cast<int>(w.jobs.size());
}

} // namespace sdk::adkit
