#pragma once
// Work handed to the main thread from any other thread. Threads post; the frame loop drains the
// queue once per frame, right after input (frame phase 1b), so a callback posted during frame N
// runs during frame N+1 at the latest, before the fixed steps and the per-frame hooks.

#include <cstddef>
#include <functional>

namespace engine {

/// Static service; the queue belongs to the process (never destroyed), not to an engine.
class MainThreadQueue final {
public:
    /// Static service only.
    MainThreadQueue() = delete;

    /// Queues `work` to run on the main thread in the next drain. Safe from any thread.
    static void Post(std::function<void()> work);
    /// Runs everything queued before the call, in posting order; work posted while draining waits
    /// for the next drain. An error escaping one item ends that item only. Main thread only.
    static void Drain();
    /// Drops everything queued (engine start and shutdown: the objects the work would touch are gone).
    /// Any thread.
    static void Clear();
    /// Items waiting. Any thread.
    static size_t Pending();
    /// While on, a post also wakes the main thread from an idle wait on window events (the frame loop
    /// turns it on for such a wait only). Any thread.
    static void WakeOnPost(bool on);
};

} // namespace engine
