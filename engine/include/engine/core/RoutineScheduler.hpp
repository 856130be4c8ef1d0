#pragma once
// Runs the routines of every component; see Routine.hpp for the rules.

#include "engine/core/Routine.hpp"

#include <memory>
#include <vector>

namespace engine {

/// Owns the state and coroutine of every running routine. Owned by the Engine; main thread only.
class RoutineScheduler final {
public:
    RoutineScheduler() = default;
    /// Destroys every coroutine still suspended (their locals are destroyed, their bodies never resume).
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Starts a routine owned by `owner`; runs its first step now. Use Component::StartRoutine.
    RoutineHandle Start(const Component& owner, Routine routine);
    /// Stops every routine of a component (null: none); they are freed at the next resume phase.
    void StopAll(const Component* owner);
    /// Frame phase 4: resumes next-frame waits, elapsed timed waits and conditions that hold.
    void ResumeFrame();
    /// Frame phase 7: resumes end-of-frame waits.
    void ResumeEndOfFrame();
    /// Real seconds until a routine may next need a frame, at most `longest`: 0 while one waits for
    /// the next frame, the end of a frame or a condition; else the nearest timed wait (game seconds
    /// at the current time scale; none while it is 0).
    double SecondsUntilDue(double longest) const;
    /// Number of routines that are still running (for tests and benchmarks).
    size_t RunningCount() const;

private:
    void Resume(const std::shared_ptr<RoutineState>& s);
    void Collect();
    std::vector<std::shared_ptr<RoutineState>> routines;
};

} // namespace engine
