#pragma once
// Timed routines: C++20 coroutines started on a component.
//
//   Routine Countdown() {
//       while (left > 0) { left -= Time::UnscaledDeltaTime(); co_await NextFrame(); }
//   }
//   StartRoutine(Countdown());
//
// The first step runs inside StartRoutine. A routine ends when its body returns, when it is
// stopped through its handle or with all routines of its component, and when its component's
// object is deactivated or destroyed. Never co_await inside a routine that captured something
// shorter-lived than its component.

#include <exception>
#include <functional>
#include <memory>

// Older standard libraries (Emscripten's among them) still keep the coroutine types in
// <experimental/coroutine>; the engine names them through engine::coro either way.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace engine::coro
#endif

namespace engine {

class Component;

/// What a suspended routine waits for: nothing (running), the next frame's phase 4, the end of this
/// frame (phase 7), game or real seconds, a condition to hold (Until) or to stop holding (While).
enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Until, While };

/// Shared state of one running routine; owned by the scheduler, observed by handles.
struct RoutineState {
    /// The coroutine frame; the scheduler destroys it.
    coro::coroutine_handle<> coroutine;
    /// The component it runs on; not owned, valid only while ownerLife has not expired.
    const Component* owner = nullptr;
    /// The owner's life token: once expired, the routine never resumes.
    std::weak_ptr<char> ownerLife;
    /// What it waits for now.
    WaitKind wait = WaitKind::None;
    /// Game or real seconds (Time::GameTime / RealTime) at which a timed wait ends.
    double until = 0.0;
    /// The condition of an Until / While wait.
    std::function<bool()> condition;
    /// Time::FrameCount() when it last suspended: no wait ends in the frame it began.
    unsigned long long suspendedInFrame = 0;
    /// A step is executing (a routine is never resumed from inside itself).
    bool running = false;
    /// Stopped by a handle or with its component; never resumes.
    bool stopped = false;
    /// Its body returned or threw.
    bool done = false;
};

/// The return type of every routine function. Owns the coroutine until StartRoutine hands it over.
class Routine {
public:
    /// The coroutine promise; the compiler uses it, game code never does.
    struct promise_type {
        RoutineState* state = nullptr; ///< set by the scheduler on start; owned by it
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        /// Created suspended: the first step runs when the scheduler starts it.
        coro::suspend_always initial_suspend() noexcept { return {}; }
        /// Stays suspended at the end so the scheduler can see it is done and destroy it.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        /// Writes one line to stderr and ends the routine.
        void unhandled_exception();
    };

    /// Takes over the coroutine; `other` is left empty.
    Routine(Routine&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    /// Destroys a coroutine that was never started.
    ~Routine() {
        if (handle) {
            handle.destroy();
        }
    }
    /// Hands the coroutine over to the scheduler, which owns it from then on.
    coro::coroutine_handle<promise_type> Release() {
        auto h = handle;
        handle = nullptr;
        return h;
    }

private:
    explicit Routine(coro::coroutine_handle<promise_type> h) : handle(h) {}
    coro::coroutine_handle<promise_type> handle;
};

/// A weak handle to a running routine; reads as not running once it ended or was stopped. Main thread.
class RoutineHandle {
public:
    /// A handle to no routine.
    RoutineHandle() = default;
    /// Observes a routine's state (the scheduler makes these).
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state(std::move(s)) {}
    /// True while the routine has neither ended nor been stopped.
    bool Running() const {
        auto s = state.lock();
        return s && !s->done && !s->stopped;
    }
    /// Same as Running().
    explicit operator bool() const { return Running(); }
    /// Stops the routine (it will not resume again) and empties the handle.
    void Stop();
    /// Forgets the routine without stopping it.
    void Reset() { state.reset(); }

private:
    std::weak_ptr<RoutineState> state;
};

namespace detail {
/// The awaitable of NextFrame, EndOfFrame and the timed waits; `seconds` is game or real time by Kind.
template <WaitKind Kind> struct SimpleWait {
    double seconds = 0.0; ///< how long a timed wait lasts, in the wait's own time; unused otherwise
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};
/// The awaitable of WaitUntil and WaitWhile; the condition is tested at once, then once per frame.
template <WaitKind Kind> struct ConditionWait {
    std::function<bool()> condition; ///< called on the main thread, once now and once per frame
    bool await_ready() const { return Kind == WaitKind::Until ? condition() : !condition(); }
    void await_suspend(coro::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};
/// Records what the routine of `h` waits for; `seconds` counts from now, in the wait's own time.
void Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds,
             std::function<bool()> condition);
template <WaitKind Kind>
void SimpleWait<Kind>::await_suspend(coro::coroutine_handle<Routine::promise_type> h) const {
    Suspend(h, Kind, seconds, nullptr);
}
template <WaitKind Kind>
void ConditionWait<Kind>::await_suspend(coro::coroutine_handle<Routine::promise_type> h) {
    Suspend(h, Kind, 0.0, std::move(condition));
}
} // namespace detail

/// Resumes in the next frame's routine phase.
inline detail::SimpleWait<WaitKind::NextFrame> NextFrame() {
    return {};
}
/// Resumes after this frame has been rendered.
inline detail::SimpleWait<WaitKind::EndOfFrame> EndOfFrame() {
    return {};
}
/// Resumes once `seconds` of game time have passed (stands still while the time scale is 0).
inline detail::SimpleWait<WaitKind::GameSeconds> WaitSeconds(double seconds) {
    return {seconds};
}
/// Resumes once `seconds` of real time have passed, whatever the time scale.
inline detail::SimpleWait<WaitKind::RealSeconds> WaitRealSeconds(double seconds) {
    return {seconds};
}
/// Tests the condition at once, then once per frame; resumes when it holds.
inline detail::ConditionWait<WaitKind::Until> WaitUntil(std::function<bool()> condition) {
    return {std::move(condition)};
}
/// Tests the condition at once, then once per frame; resumes when it no longer holds.
inline detail::ConditionWait<WaitKind::While> WaitWhile(std::function<bool()> condition) {
    return {std::move(condition)};
}

} // namespace engine
