#include "engine/core/MainThreadQueue.hpp"

#include "core/SafeCall.hpp"

#include <SDL2/SDL.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {

namespace {
// The queue is shared by every thread, so it lives beside the engine rather than in it: a worker
// thread never needs to reach the engine object to hand work back.
struct Shared {
    std::mutex lock;
    std::vector<std::function<void()>> items;
};

std::atomic<bool> wakeOnPost{false};

Shared& Queue() {
    // Never destroyed: a worker thread may still post while the program's statics are torn down.
    static Shared* shared = new Shared;
    return *shared;
}
} // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    Shared& q = Queue();
    {
        const std::lock_guard<std::mutex> guard(q.lock);
        q.items.push_back(std::move(work));
    }
    if (wakeOnPost.load()) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT; // ends the wait; the frame it starts drains the queue
        SDL_PushEvent(&wake);
    }
}

void MainThreadQueue::WakeOnPost(bool on) {
    wakeOnPost = on;
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        Shared& q = Queue();
        const std::lock_guard<std::mutex> guard(q.lock);
        batch.swap(q.items);
    }
    for (auto& work : batch) {
        SafeCall("main-thread callback", [&] { work(); });
    }
}

void MainThreadQueue::Clear() {
    std::vector<std::function<void()>> dropped;
    {
        Shared& q = Queue();
        const std::lock_guard<std::mutex> guard(q.lock);
        dropped.swap(q.items);
    }
    // Destroyed outside the lock: what an item holds may post again as it goes.
}

size_t MainThreadQueue::Pending() {
    Shared& q = Queue();
    const std::lock_guard<std::mutex> guard(q.lock);
    return q.items.size();
}

} // namespace engine
