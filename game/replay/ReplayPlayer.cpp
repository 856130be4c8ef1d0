/*
 * Drives a playback from the recording the desk holds, with three cursors into it that only move
 * forward: one over events for the controls, one over answers the game asks for, one over state
 * checks. Creation queues frame 0; each update then judges the frame just run and queues the input
 * of the next one. The outcome goes into the desk's shared verdict, which the first divergence or
 * the finish settles; after that, updates do nothing.
 */
#include "game/replay/ReplayPlayer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/replay/ControlPath.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/StateHash.hpp"

namespace game {

namespace {
bool OnControl(ReplayEventKind kind) {
    return kind == ReplayEventKind::Press || kind == ReplayEventKind::Release ||
           kind == ReplayEventKind::Click;
}
} // namespace

// The frame the level was built in and the one after it both give 0: built at count 100, count 101
// is frame 0 and count 105 is frame 4. ReplayRecorder counts the same way, and the two must stay
// alike or events land in the wrong frame.
uint32_t ReplayPlayer::FrameNow() const {
    const unsigned long long now = engine::Time::FrameCount();
    return now > builtInFrame ? static_cast<uint32_t>(now - builtInFrame - 1) : 0;
}

void ReplayPlayer::OnCreated() {
    builtInFrame = engine::Time::FrameCount();
    Queue(0);
}

void ReplayPlayer::Diverge(const std::string& reason) {
    ReplayDesk::Verdict& verdict = ReplayDesk::PlaybackVerdict();
    // The first verdict stands. This also lets OnDestroyed call in here unconditionally: after a
    // finished run the teardown changes nothing.
    if (verdict.diverged || verdict.finished) {
        return;
    }
    verdict.diverged = true;
    verdict.frame = FrameNow();
    verdict.gameSeconds = engine::Time::GameTime() - ReplayDesk::Playing().header.gameTime;
    verdict.reason = reason;
}

void ReplayPlayer::Queue(uint32_t frame) {
    const ReplayData& replay = ReplayDesk::Playing();
    engine::Input& input = engine::Engine::Current().GetInput();
    // Events passed here are not visited again by this cursor; the answers among them are skipped
    // and left to TakeAnswer's own cursor.
    for (; nextControl < replay.events.size() && replay.events[nextControl].frame <= frame; ++nextControl) {
        const ReplayEvent& e = replay.events[nextControl];
        if (e.kind == ReplayEventKind::RewardPaid) {
            // Ad callbacks are delivered from the main-thread queue, after the frame's input.
            engine::MainThreadQueue::Post([h = engine::Handle<ReplayPlayer>(this)] {
                // The level may be gone by the time the queue runs, hence the handle and the null
                // test.
                if (ReplayPlayer* self = h.Get(); self != nullptr && !self->ticket.Pay()) {
                    self->Diverge("the recorded reward found no run to pay");
                }
            });
            continue;
        }
        if (!OnControl(e.kind)) {
            continue;
        }
        const std::string& path = replay.controls[e.arg];
        engine::GameObject* control = ControlPath::Find(path);
        if (control == nullptr) {
            Diverge("the control " + path + " is not there");
            return;
        }
        input.Replay(*control, e.kind == ReplayEventKind::Press     ? engine::ControlAction::Press
                               : e.kind == ReplayEventKind::Release ? engine::ControlAction::Release
                                                                    : engine::ControlAction::Click);
    }
}

void ReplayPlayer::ShowRewarded() {
    if (GameManager* gm = GameManager::Instance()) {
        ++gm->RewardedImpressionsShown;
    }
    ticket = ContinueTicket::ForCurrentRun();
}

bool ReplayPlayer::TakeAnswer(ReplayEventKind kind, uint32_t& arg) {
    const ReplayData& replay = ReplayDesk::Playing();
    const uint32_t frame = FrameNow();
    // Queue delivers these kinds, so they must not stand between the game and its next answer.
    while (nextAnswer < replay.events.size() &&
           (OnControl(replay.events[nextAnswer].kind) ||
            replay.events[nextAnswer].kind == ReplayEventKind::RewardPaid)) {
        ++nextAnswer;
    }
    // Kind and frame must both match; otherwise the cursor stays where it is and arg is left
    // untouched.
    if (nextAnswer < replay.events.size() && replay.events[nextAnswer].kind == kind &&
        replay.events[nextAnswer].frame == frame) {
        arg = replay.events[nextAnswer++].arg;
        return true;
    }
    return false;
}

void ReplayPlayer::OnUpdate() {
    ReplayDesk::Verdict& verdict = ReplayDesk::PlaybackVerdict();
    if (verdict.diverged || verdict.finished) {
        return;
    }
    const ReplayData& replay = ReplayDesk::Playing();
    const uint32_t frame = FrameNow();
    ReplayDesk::PlaybackFrame() = frame + 1;
    if (const ScoreManager* score = ScoreManager::Instance()) {
        verdict.score = score->Score();
    }
    if (nextCheck < replay.checks.size() && replay.checks[nextCheck].frame == frame) {
        if (StateHash::Now() != replay.checks[nextCheck].hash) {
            Diverge("the state is not the recorded one");
            return;
        }
        ++nextCheck;
    }
    // With 300 recorded frames this first holds at frame 299; the score is compared there and
    // nothing more is queued.
    if (frame + 1 >= replay.frameBits.size()) {
        if (verdict.score != replay.finalScore) {
            Diverge("the score is not the recorded one");
            return;
        }
        verdict.finished = true;
        return;
    }
    Queue(frame + 1);
}

} // namespace game

namespace game {

void ReplayPlayer::OnDestroyed() {
    Diverge("the run ended before its last recorded frame");
}

} // namespace game
