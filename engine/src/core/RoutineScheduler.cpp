/*
 * Resumes suspended coroutines when what they wait for has come about. Start ties a coroutine to a
 * shared state and runs it to its first suspension, and Suspend records the next wait in that
 * state. Once a frame the engine calls ResumeFrame, after the updates, and ResumeEndOfFrame, after
 * rendering. Stopping a routine only sets a flag; its coroutine is destroyed later, in Collect at
 * the end of either pass or in the destructor.
 */
#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/Time.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/Engine.hpp"

#include <algorithm>

namespace engine {

// Rethrows the exception in flight because that is the only way to learn its type here. Marking
// the state done keeps the scheduler from resuming the routine again.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Engine::ReportError("routine", &e);
    } catch (...) {
        Engine::ReportError("routine", nullptr);
    }
    if (state != nullptr) {
        state->done = true;
    }
}

// The handle does not keep the routine alive, so stopping one that has already been collected does
// nothing.
void RoutineHandle::Stop() {
    if (auto s = state.lock()) {
        s->stopped = true;
    }
    state.reset();
}

void detail::Suspend(coro::coroutine_handle<Routine::promise_type> h, WaitKind kind, double seconds,
                     std::function<bool()> condition) {
    RoutineState* s = h.promise().state;
    s->wait = kind;
    // The frame number keeps ResumeFrame from resuming a routine in the frame it suspended in:
    // suspended in frame 12, it is ready in frame 13 at the earliest.
    s->suspendedInFrame = Time::FrameCount();
    s->condition = std::move(condition);
    if (kind == WaitKind::GameSeconds) {
        // Stored as a point in time, not a countdown: a wait of 0.5 s begun at game time 10.0 ends
        // in the first later frame that reaches 10.5.
        s->until = Time::GameTime() + seconds;
    } else if (kind == WaitKind::RealSeconds) {
        s->until = Time::RealTime() + seconds;
    }
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : routines) {
        if (s->coroutine) {
            s->coroutine.destroy();
            s->coroutine = nullptr;
        }
    }
}

RoutineHandle RoutineScheduler::Start(const Component& owner, Routine routine) {
    auto h = routine.Release();
    auto state = std::make_shared<RoutineState>();
    state->coroutine = h;
    // This pointer is only compared, in StopAll; whether the owner still exists is asked of
    // ownerLife.
    state->owner = &owner;
    state->ownerLife = owner.Life().Observe();
    // Must come before the first Resume, since Suspend and unhandled_exception reach the state
    // through the promise.
    h.promise().state = state.get();
    routines.push_back(state);
    RoutineHandle handle{state};
    // The first stretch runs inside Start, so the routine may already be finished when the caller
    // gets its handle.
    Resume(state);
    return handle;
}

// Leaves the list itself alone, so a pass that is walking it keeps its indices.
void RoutineScheduler::StopAll(const Component* owner) {
    for (auto& s : routines) {
        if (s->owner == owner) {
            s->stopped = true;
        }
    }
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    if (s->stopped || s->done || s->ownerLife.expired()) {
        return;
    }
    // Cleared before resuming, because the coroutine sets its next wait through Suspend while it
    // runs.
    s->wait = WaitKind::None;
    s->condition = nullptr;
    // While this is set, a nested pass does not resume the coroutine again and Collect does not
    // destroy it in mid-run.
    s->running = true;
    s->coroutine.resume();
    s->running = false;
    if (s->coroutine.done()) {
        s->done = true;
    }
}

void RoutineScheduler::ResumeFrame() {
    Engine& e = Engine::Current();
    // Routines started during this pass wait for their own next frame; index loop keeps it safe.
    const size_t count = routines.size();
    for (size_t i = 0; i < count && i < routines.size(); ++i) {
        // The state itself, not another owner of it: most routines are not due, and counting owners
        // up and down for each costs more than looking. Routines are only dropped in Collect, so the
        // state outlives this pass even when a condition starts new ones.
        RoutineState* s = routines[i].get();
        if (s->stopped || s->done || s->running) {
            continue;
        }
        bool ready = false;
        switch (s->wait) {
        case WaitKind::NextFrame:
            ready = s->suspendedInFrame < e.frameCount;
            break;
        case WaitKind::GameSeconds:
            ready = s->suspendedInFrame < e.frameCount && e.gameTime >= s->until;
            break;
        case WaitKind::RealSeconds:
            ready = s->suspendedInFrame < e.frameCount && e.realTime >= s->until;
            break;
        case WaitKind::Until:
        case WaitKind::While:
            if (s->suspendedInFrame < e.frameCount) {
                try {
                    const bool holds = s->condition();
                    // Until resumes once the condition holds, While once it no longer does; either
                    // is asked once per pass.
                    ready = (s->wait == WaitKind::Until) ? holds : !holds;
                } catch (const std::exception& ex) {
                    Engine::ReportError("routine condition", &ex);
                    s->done = true;
                }
            }
            break;
        default:
            break;
        }
        if (ready) {
            const std::shared_ptr<RoutineState> keep = routines[i]; // it may start others
            Resume(keep);
        }
    }
    Collect();
}

// No frame check here: a routine that asks for the end of the frame during the updates is resumed
// in that same frame. One that asks again from within this pass has already been walked past and
// waits for the next.
void RoutineScheduler::ResumeEndOfFrame() {
    const size_t count = routines.size();
    for (size_t i = 0; i < count && i < routines.size(); ++i) {
        const RoutineState* s = routines[i].get();
        if (!s->stopped && !s->done && !s->running && s->wait == WaitKind::EndOfFrame) {
            const std::shared_ptr<RoutineState> keep = routines[i]; // it may start others
            Resume(keep);
        }
    }
    Collect();
}

void RoutineScheduler::Collect() {
    for (auto& s : routines) {
        if (!s->running && (s->done || s->stopped || s->ownerLife.expired()) && s->coroutine) {
            s->done = true;
            auto h = s->coroutine;
            // Cleared before the destroy, so that code run by the destructors of the coroutine's
            // locals finds it already gone.
            s->coroutine = nullptr;
            h.destroy();
        }
    }
    std::erase_if(routines, [](const std::shared_ptr<RoutineState>& s) { return !s->coroutine; });
}

double RoutineScheduler::SecondsUntilDue(double longest) const {
    const Engine& e = Engine::Current();
    double due = longest;
    for (const auto& s : routines) {
        if (s->stopped || s->done || s->ownerLife.expired()) {
            continue;
        }
        switch (s->wait) {
        case WaitKind::GameSeconds:
            if (e.timeScale > 0.0f) {
                // Turns game time into real time: 0.1 game seconds left at a time scale of 0.5 are
                // 0.2 real seconds. At scale zero the wait cannot end, so it does not shorten the
                // sleep.
                due = std::min(due, (s->until - e.gameTime) / e.timeScale);
            }
            break;
        case WaitKind::RealSeconds:
            due = std::min(due, s->until - e.realTime);
            break;
        case WaitKind::None:
            break;
        default:
            return 0.0; // next frame, end of frame, a condition: every frame counts
        }
    }
    return std::max(0.0, due);
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(routines.begin(), routines.end(), [](const auto& s) {
        return !s->done && !s->stopped && !s->ownerLife.expired();
    }));
}

} // namespace engine
