/*
 * Drives coroutine routines through a real engine and checks in which frame each step runs. The
 * fixture opens a scene with one Recorder, a test starts one of its coroutines, and StepFrames
 * then moves the engine on while the Recorder logs each step with its frame number. Tests change
 * the time scale to tell game time from real time. The log and flag belong to the one Recorder, so
 * a test with several parts clears the log between them.
 */
#include "EngineTestFixture.hpp"

#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/Time.hpp"

#include <string>
#include <vector>

namespace engine::test {
namespace {

// Records the frame in which each step of a routine ran.
class Recorder final : public Component {
public:
    std::vector<std::string> log;
    bool flag = false;

    // Tags the step with the frame count at the moment it runs: a step "b" that resumes in the
    // first stepped frame is logged as "b@1".
    void Note(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::FrameCount())); }

    Routine Frames() {
        Note("a");
        co_await NextFrame();
        Note("b");
        co_await NextFrame();
        Note("c");
    }
    Routine EndOfFrames() {
        Note("a");
        co_await EndOfFrame();
        Note("b");
        co_await EndOfFrame();
        Note("c");
    }
    Routine GameWait(double s) {
        Note("a");
        co_await WaitSeconds(s);
        Note("b");
    }
    Routine RealWait(double s) {
        Note("a");
        co_await WaitRealSeconds(s);
        Note("b");
    }
    Routine Until() {
        Note("a");
        // The lambda captures the component and not the flag's value, so a test can set the flag
        // between frames and have the next check see it.
        co_await WaitUntil([this] { return flag; });
        Note("b");
    }
    Routine While() {
        Note("a");
        co_await WaitWhile([this] { return flag; });
        Note("b");
    }
    Routine Throws() {
        Note("a");
        // Suspending first makes the throw happen when the scheduler resumes the routine, not
        // inside the StartRoutine call of the test.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }
};

class RoutineTest : public EngineTestFixture {
protected:
    Recorder* rec = nullptr;
    void SetUp() override {
        // The build function runs inside OpenScene, so rec is set when SetUp returns. The scene
        // owns the component; rec is only a borrowed pointer.
        OpenScene([this](Scene& s) { rec = &s.CreateObject("R").AddComponent<Recorder>(); });
    }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOncePerFrame) {
    rec->StartRoutine(rec->Frames());
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@0"}));
    StepFrames(2);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
}

// The labels match those of NextFrame: the end-of-frame step still sees the number of the frame
// just run. A wait begun at the end of frame 1 resumes at the end of frame 2, not again in the
// same pass.
TEST_F(RoutineTest, EndOfFrameWaitsRunAfterTheFrameAndGoOnWhileFrozen) {
    Time::SetTimeScale(0.0f);
    rec->StartRoutine(rec->EndOfFrames());
    StepFrames(2);
    EXPECT_EQ(rec->log, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
}

TEST_F(RoutineTest, GameTimeWaitsStopWhileTheTimeScaleIsZero) {
    rec->StartRoutine(rec->GameWait(0.5));
    Time::SetTimeScale(0.0f);
    // Frozen frames must add nothing to the wait. Afterwards 29 frames of 1/60 s give 0.483 s,
    // short of 0.5, and two more give 0.517 s. Leaving out the 30th frame keeps the check clear of
    // rounding at the exact limit.
    StepFrames(120);
    EXPECT_EQ(rec->log.size(), 1u);
    Time::SetTimeScale(1.0f);
    StepFrames(29);
    EXPECT_EQ(rec->log.size(), 1u);
    StepFrames(2);
    ASSERT_EQ(rec->log.size(), 2u);
}

TEST_F(RoutineTest, RealTimeWaitsIgnoreTheTimeScale) {
    for (float scale : {0.0f, 1.0f}) {
        rec->log.clear();
        Time::SetTimeScale(scale);
        rec->StartRoutine(rec->RealWait(0.5));
        StepFrames(29);
        EXPECT_EQ(rec->log.size(), 1u) << "scale " << scale;
        StepFrames(2);
        EXPECT_EQ(rec->log.size(), 2u) << "scale " << scale;
    }
}

// An idle window sleeps until the first routine is due: every frame while one waits for a frame or
// a condition, the nearest timed wait otherwise (none on game time while it stands still).
TEST_F(RoutineTest, TheSchedulerSaysWhenTheNextFrameIsNeeded) {
    RoutineScheduler& routines = engine.Routines();
    // The argument is the answer when nothing is due sooner, so it acts as a ceiling on the sleep.
    EXPECT_DOUBLE_EQ(routines.SecondsUntilDue(0.1), 0.1) << "no routine";
    RoutineHandle real = rec->StartRoutine(rec->RealWait(0.05));
    EXPECT_NEAR(routines.SecondsUntilDue(0.1), 0.05, 1e-9);
    RoutineHandle game = rec->StartRoutine(rec->GameWait(0.02));
    Time::SetTimeScale(0.5f);
    // 0.02 game seconds at half speed take 0.04 real seconds, which is now nearer than the real
    // wait of 0.05. At scale zero the game wait has no due time and the real one decides again.
    EXPECT_NEAR(routines.SecondsUntilDue(0.1), 0.04, 1e-9) << "game seconds at half speed";
    Time::SetTimeScale(0.0f);
    EXPECT_NEAR(routines.SecondsUntilDue(0.1), 0.05, 1e-9) << "game time stands still";
    real.Stop();
    game.Stop();
    EXPECT_DOUBLE_EQ(routines.SecondsUntilDue(0.1), 0.1) << "stopped routines wait for nothing";
    rec->StartRoutine(rec->Until());
    EXPECT_DOUBLE_EQ(routines.SecondsUntilDue(0.1), 0.0) << "a condition is tested every frame";
    // Lets the condition routine finish, so that the 0.0 below can come only from the frame wait.
    rec->flag = true;
    StepFrames(1);
    rec->StartRoutine(rec->Frames());
    EXPECT_DOUBLE_EQ(routines.SecondsUntilDue(0.1), 0.0) << "a frame wait";
}

TEST_F(RoutineTest, ConditionsAreTestedAtOnceThenOncePerFrame) {
    for (float scale : {0.0f, 1.0f}) {
        Time::SetTimeScale(scale);
        rec->log.clear();
        rec->flag = true;
        rec->StartRoutine(rec->Until()); // holds already: no suspension at all
        EXPECT_EQ(rec->log.size(), 2u);

        rec->log.clear();
        rec->flag = false;
        rec->StartRoutine(rec->Until());
        StepFrames(3);
        EXPECT_EQ(rec->log.size(), 1u);
        rec->flag = true;
        StepFrames(1);
        EXPECT_EQ(rec->log.size(), 2u);

        // The flag is still true from the part above, which is what makes WaitWhile suspend here.
        rec->log.clear();
        rec->StartRoutine(rec->While());
        EXPECT_EQ(rec->log.size(), 1u);
        rec->flag = false;
        StepFrames(1);
        EXPECT_EQ(rec->log.size(), 2u);
    }
}

TEST_F(RoutineTest, StoppingThroughHandleComponentOrDeactivation) {
    RoutineHandle h = rec->StartRoutine(rec->Frames());
    EXPECT_TRUE(h.Running());
    h.Stop();
    StepFrames(3);
    EXPECT_EQ(rec->log.size(), 1u);

    rec->log.clear();
    RoutineHandle h2 = rec->StartRoutine(rec->Frames());
    rec->StopAllRoutines();
    StepFrames(3);
    EXPECT_FALSE(h2.Running());
    EXPECT_EQ(rec->log.size(), 1u);

    rec->log.clear();
    rec->StartRoutine(rec->Frames());
    // Switching off and on again without a frame between them must still end the routine, so the
    // stop happens in SetActive itself or is remembered, and reactivation does not resume it.
    rec->Object().SetActive(false);
    rec->Object().SetActive(true);
    StepFrames(3);
    EXPECT_EQ(rec->log.size(), 1u) << "deactivation stops routines for good";

    rec->log.clear();
    rec->Object().SetActive(false);
    EXPECT_FALSE(rec->StartRoutine(rec->Frames()).Running()) << "an inactive component cannot start one";
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutines) {
    rec->StartRoutine(rec->GameWait(0.1));
    // The coroutine reaches its Recorder through a pointer, so a wait that outlived the object
    // would resume on a destroyed component. The wait of 0.1 s is about six frames long, well
    // inside the 30 stepped.
    GameObject::Destroy(&rec->Object());
    StepFrames(30);
    EXPECT_EQ(engine.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, AnEscapingErrorEndsOnlyThatRoutine) {
    testing::internal::CaptureStderr();
    rec->StartRoutine(rec->Throws());
    rec->StartRoutine(rec->GameWait(0.05));
    // The throw comes in frame 1 and the other wait ends after about three frames, so a last entry
    // of "b" shows that the scheduler kept serving the second routine after the error.
    StepFrames(10);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("boom"), std::string::npos);
    EXPECT_EQ(rec->log.back().substr(0, 1), "b");
}

} // namespace
} // namespace engine::test
