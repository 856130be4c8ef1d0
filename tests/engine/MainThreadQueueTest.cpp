// Work posted from other threads runs on the main thread, in the frame after it was posted.

#include "EngineTestFixture.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/Time.hpp"

#include <SDL2/SDL.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine::test {
namespace {

class MainThreadQueueTest : public EngineTestFixture {};

// Notes the frame in which its per-frame hook last ran, to see where the drain sits in the frame.
class FrameWitness final : public Component {
public:
    // Stores the number of the frame being run, so code running earlier in the same frame still
    // reads the previous frame's number.
    void OnUpdate() override { lastUpdate = Time::FrameCount(); }
    unsigned long long lastUpdate = 0;
};

TEST_F(MainThreadQueueTest, ACallbackFromAnotherThreadRunsOnTheMainThreadInTheNextFrame) {
    StepFrames(1);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    // Zero stands for "has not run". The expected value, postedInFrame + 1, cannot be mistaken for
    // it.
    unsigned long long ranInFrame = 0;
    const unsigned long long postedInFrame = Time::FrameCount();
    std::thread worker([&] {
        MainThreadQueue::Post([&] {
            ranOn = std::this_thread::get_id();
            ranInFrame = Time::FrameCount();
        });
    });
    // After the join the post has been made and the worker is gone, so the check that nothing ran
    // yet does not race with it. The callback refers to locals of this test, which live past the
    // frame that runs it.
    worker.join();
    EXPECT_EQ(ranInFrame, 0u) << "nothing runs on the posting thread";
    StepFrames(1);
    EXPECT_EQ(ranOn, mainThread);
    EXPECT_EQ(ranInFrame, postedInFrame + 1);
}

TEST_F(MainThreadQueueTest, TheDrainComesAfterInputAndBeforeThePerFrameHooks) {
    FrameWitness* witness = nullptr;
    OpenScene([&](Scene& s) { witness = &s.CreateObject("W").AddComponent<FrameWitness>(); });
    // Lets the witness record a frame first, so the callback has a previous number to find.
    StepFrames(1);
    unsigned long long updatedBefore = 99;
    MainThreadQueue::Post([&] { updatedBefore = witness->lastUpdate; });
    StepFrames(1);
    EXPECT_EQ(updatedBefore, Time::FrameCount() - 1) << "the hooks of this frame have not run yet";
}

TEST_F(MainThreadQueueTest, ManyThreadsKeepEachOnesOrderAndWorkPostedWhileDrainingWaits) {
    constexpr int Threads = 4;
    constexpr int Each = 200;
    // One list per posting thread. The threads just post; the lists are filled by the callbacks on
    // the main thread, so they need no lock.
    std::vector<std::vector<int>> seen(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < Each; ++i) {
                // t and i are copied because the callback runs after the loop has moved on and the
                // worker has ended.
                MainThreadQueue::Post([&, t, i] { seen[static_cast<size_t>(t)].push_back(i); });
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    bool later = false;
    // The inner post happens while the queue is being drained and must wait for the next frame.
    // Otherwise a callback that posts itself again could keep a frame from ending.
    MainThreadQueue::Post([&] { MainThreadQueue::Post([&] { later = true; }); });
    StepFrames(1);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(Each));
        for (int i = 0; i < Each; ++i) {
            EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
        }
    }
    EXPECT_FALSE(later);
    StepFrames(1);
    EXPECT_TRUE(later);
}

TEST_F(MainThreadQueueTest, AnErrorEndsOnlyItsOwnCallback) {
    int ran = 0;
    MainThreadQueue::Post([] { throw std::runtime_error("late callback failed"); });
    MainThreadQueue::Post([&] { ++ran; });
    StepFrames(1);
    EXPECT_EQ(ran, 1);
    // The callback that threw has left the queue too and is not kept for another try.
    EXPECT_EQ(MainThreadQueue::Pending(), 0u);
}

// A window sleeping on its events while idle hears of work posted from another thread at once.
TEST_F(MainThreadQueueTest, APostWakesAnIdleWaitOnlyWhileItIsAskedTo) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Clears leftover events, which the polls below would otherwise take for a wake-up.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::thread([] { MainThreadQueue::Post([] {}); }).join();
    SDL_Event ev;
    EXPECT_EQ(SDL_PollEvent(&ev), 0) << "not waiting: no event";
    MainThreadQueue::WakeOnPost(true);
    std::thread([] { MainThreadQueue::Post([] {}); }).join();
    // Switched off before the checks, since a failing ASSERT leaves the test at once and would
    // leave waking on for later tests.
    MainThreadQueue::WakeOnPost(false);
    ASSERT_EQ(SDL_PollEvent(&ev), 1);
    EXPECT_EQ(ev.type, static_cast<Uint32>(SDL_USEREVENT));
    // Runs the two empty callbacks posted above, so none is left in the queue for the next test.
    StepFrames(1);
    EXPECT_EQ(MainThreadQueue::Pending(), 0u);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
} // namespace engine::test
