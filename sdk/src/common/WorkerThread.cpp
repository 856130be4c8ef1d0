#include "sdk/common/WorkerThread.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/Threads.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sdk::common {

struct WorkerThread::State {
    struct Job {
        int64_t due; // engine::Clock::Nanoseconds(): whole numbers, so a wait ends exactly on time
        std::function<void()> work;
    };

    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::vector<Job> jobs;
    std::thread thread;
    bool stopping = false;
    bool busy = false;
    bool threaded = true;
    // Without threads (a browser build without shared memory) the jobs run on the main thread, from a
    // poll that the frame's main-thread queue runs while any job waits.
    bool pollPosted = false;
    std::shared_ptr<char> alive = std::make_shared<char>(0); // the posted poll's way to tell we are gone

    // The poll as posted. The queue drops what it holds when an engine starts or stops, and the jobs
    // waiting here must not be lost with it: a poll dropped unrun posts itself again.
    struct Poll {
        Poll(State* owner, std::weak_ptr<char> token) : owner(owner), token(std::move(token)) {}
        Poll(const Poll&) = delete;
        Poll& operator=(const Poll&) = delete;
        State* owner;
        std::weak_ptr<char> token;
        bool ran = false;
        ~Poll() {
            if (!ran && !token.expired()) {
                owner->pollPosted = false;
                owner->PostPoll();
            }
        }
    };

    bool AnyDue(int64_t now) const {
        for (const Job& j : jobs) {
            if (j.due <= now) {
                return true;
            }
        }
        return false;
    }

    // The job that is due first, or jobs.end() when none is due yet. Caller holds the lock.
    std::vector<Job>::iterator EarliestDue() {
        const int64_t now = engine::Clock::Nanoseconds();
        auto due = jobs.end();
        for (auto it = jobs.begin(); it != jobs.end(); ++it) {
            if (it->due <= now && (due == jobs.end() || it->due < due->due)) {
                due = it;
            }
        }
        return due;
    }

    // Sleeps until a job is given or the first one falls due; an idle worker costs nothing. Caller
    // holds the lock.
    void SleepUntilDue(std::unique_lock<std::mutex>& guard) {
        if (jobs.empty()) {
            wake.wait(guard);
        } else if (engine::Clock::Stopped()) {
            // The clock is moved by hand, so look again now and then.
            wake.wait_for(guard, std::chrono::milliseconds(5));
        } else {
            int64_t first = jobs.front().due;
            for (const Job& j : jobs) {
                first = std::min(first, j.due);
            }
            const int64_t nanoseconds = std::max<int64_t>(0, first - engine::Clock::Nanoseconds());
            wake.wait_for(guard, std::chrono::nanoseconds(nanoseconds));
        }
    }

    void Run() {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            const auto due = EarliestDue();
            if (due == jobs.end()) {
                idle.notify_all();
                SleepUntilDue(guard);
                continue;
            }
            std::function<void()> work = std::move(due->work);
            jobs.erase(due);
            busy = true;
            guard.unlock();
            RunJob(work);
            guard.lock();
            busy = false;
        }
        idle.notify_all();
    }

    // Runs the jobs that are due, one at a time, on the calling thread. Answers whether any job waits.
    bool RunDueHere() {
        std::unique_lock<std::mutex> guard(lock);
        while (true) {
            const auto due = EarliestDue();
            if (due == jobs.end()) {
                return !jobs.empty();
            }
            std::function<void()> work = std::move(due->work);
            jobs.erase(due);
            guard.unlock();
            RunJob(work);
            guard.lock();
        }
    }

    // A job that throws is a fault of that job: it is told on stderr and the worker goes on, rather
    // than the exception ending the program from a thread no one catches on.
    static void RunJob(const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: a background job failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "cratefall: a background job failed\n");
        }
    }

    void PostPoll() {
        if (pollPosted) {
            return;
        }
        pollPosted = true;
        auto poll = std::make_shared<Poll>(this, alive);
        engine::MainThreadQueue::Post([poll] {
            poll->ran = true;
            if (poll->token.expired()) {
                return;
            }
            State& self = *poll->owner;
            self.pollPosted = false;
            if (self.RunDueHere()) {
                self.PostPoll(); // the rest is not due yet: look again next frame
            }
        });
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
            jobs.clear();
        }
        wake.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
        stopping = false;
    }
};

WorkerThread::WorkerThread() : state(std::make_unique<State>()) {
    state->threaded = engine::Threads::Available();
}

WorkerThread::WorkerThread(OnMainThread) : state(std::make_unique<State>()) {
    state->threaded = false;
}

WorkerThread::~WorkerThread() {
    state->Stop();
}

void WorkerThread::After(double seconds, std::function<void()> job) {
    State& w = *state;
    {
        const std::lock_guard<std::mutex> guard(w.lock);
        w.jobs.push_back(
            {engine::Clock::Nanoseconds() + engine::Clock::ToNanoseconds(seconds), std::move(job)});
        if (w.threaded && !w.thread.joinable()) {
            w.thread = std::thread([&w] { w.Run(); });
        }
    }
    if (!w.threaded) {
        w.PostPoll();
        return;
    }
    w.wake.notify_all();
}

void WorkerThread::WaitIdle() {
    State& w = *state;
    if (!w.threaded) {
        w.RunDueHere();
        return;
    }
    std::unique_lock<std::mutex> guard(w.lock);
    const auto idle = [&] { return !w.busy && !w.AnyDue(engine::Clock::Nanoseconds()); };
    // Called every frame of a playback: waking a worker that has nothing due costs two context
    // switches for no work.
    if (!w.thread.joinable() || idle()) {
        return;
    }
    w.wake.notify_all();
    w.idle.wait(guard, idle);
}

void WorkerThread::Shutdown() {
    state->Stop();
}

int WorkerThread::Waiting() {
    State& w = *state;
    const std::lock_guard<std::mutex> guard(w.lock);
    return static_cast<int>(w.jobs.size());
}

} // namespace sdk::common
