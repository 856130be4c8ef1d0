// The stand-in SDKs' worker thread on a stopped clock: a job is due exactly when the clock has been
// moved by its delay, wherever the monotonic count stands.

#include "sdk/common/WorkerThread.hpp"
#include "engine/core/Clock.hpp"
#include "engine/core/MainThreadQueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>

namespace sdk::test {
namespace {

class WorkerThreadTest : public ::testing::Test {
protected:
    WorkerThreadTest() { engine::Clock::StopAt(std::chrono::system_clock::now()); }
    ~WorkerThreadTest() override {
        worker.Shutdown();
        engine::Clock::Run();
    }
    /// Whether a job given `delay` has run once the clock has moved by exactly `delay`.
    bool RunsAfterExactly(double delay) {
        std::atomic<bool> ran{false};
        worker.After(delay, [&ran] { ran = true; });
        engine::Clock::Advance(delay);
        worker.WaitIdle();
        return ran;
    }
    common::WorkerThread worker;
};

// Seconds counted as doubles came out one step short now and then, more often the larger the count:
// whether such a test passed hung on how long the machine had been up.
TEST_F(WorkerThreadTest, AJobIsDueExactlyWhenTheClockHasMovedByItsDelay) {
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(RunsAfterExactly(0.001)) << "try " << i;
    }
    // Just below each power of two seconds, where the spacing of doubles widens.
    for (int power = 12; power <= 32; ++power) {
        const double below = std::ldexp(1.0, power) - 0.4 - engine::Clock::Seconds();
        if (below > 0.0) {
            engine::Clock::Advance(below);
        }
        for (const double delay : {1.0, 10.0}) {
            EXPECT_TRUE(RunsAfterExactly(delay)) << "delay " << delay << " near 2^" << power << " s";
        }
    }
}

TEST_F(WorkerThreadTest, AJobIsNotDueAMomentBeforeItsDelay) {
    std::atomic<bool> ran{false};
    worker.After(2.0, [&ran] { ran = true; });
    engine::Clock::Advance(1.999);
    worker.WaitIdle();
    EXPECT_FALSE(ran);
    engine::Clock::Advance(0.001);
    worker.WaitIdle();
    EXPECT_TRUE(ran);
}

// Without threads the jobs run from the main-thread queue, which an engine empties as it starts. A job
// given before that was lost, and so was every later one: the worker believed its poll still queued.
TEST(WorkerThreadOnMainThreadTest, JobsGivenBeforeTheQueueIsEmptiedStillRun) {
    engine::MainThreadQueue::Clear();
    common::WorkerThread worker{common::WorkerThread::OnMainThread{}};
    int ran = 0;
    worker.After(0.0, [&ran] { ++ran; });
    engine::MainThreadQueue::Clear(); // an engine starts
    engine::MainThreadQueue::Drain();
    EXPECT_EQ(ran, 1);
    worker.After(0.0, [&ran] { ++ran; });
    engine::MainThreadQueue::Drain();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(worker.Waiting(), 0);
    worker.Shutdown();
    engine::MainThreadQueue::Clear();
}

} // namespace
} // namespace sdk::test
