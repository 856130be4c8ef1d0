/*
 * Builds up one run's data in memory while the level plays and gives it away when the level goes.
 * Begin must come first, since frame numbers and run seconds count from what it sets. Controls and
 * answers arrive as events stamped with the current frame, while each update adds the frame's time
 * and hashes the state. Teardown closes the record and moves it to the desk.
 */
#include "game/replay/ReplayRecorder.hpp"

#include "engine/core/Math.hpp"
#include "engine/core/Time.hpp"
#include "game/character/CharacterController.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/replay/ControlPath.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/StateHash.hpp"

#include <algorithm>
#include <cmath>

namespace game {

void ReplayRecorder::Begin(ReplayHeader header) {
    data.header = std::move(header);
    builtInFrame = engine::Time::FrameCount();
}

uint32_t ReplayRecorder::FrameNow() const {
    const unsigned long long now = engine::Time::FrameCount();
    return now > builtInFrame ? static_cast<uint32_t>(now - builtInFrame - 1) : 0;
}

void ReplayRecorder::NoteControl(engine::GameObject& control, engine::ControlAction action) {
    if (control.GetScene() != Object().GetScene()) {
        return; // an ad's or a service's own screen: what it changes reaches the run as its answer
    }
    const std::string path = ControlPath::Of(control);
    // Each path is stored once and events carry its index: the first control used gets 0, a second
    // one 1, and using the first again reuses 0.
    auto it = std::find(data.controls.begin(), data.controls.end(), path);
    if (it == data.controls.end()) {
        data.controls.push_back(path);
        it = data.controls.end() - 1;
    }
    const ReplayEventKind kind = action == engine::ControlAction::Press     ? ReplayEventKind::Press
                                 : action == engine::ControlAction::Release ? ReplayEventKind::Release
                                                                            : ReplayEventKind::Click;
    Note(kind, static_cast<uint32_t>(it - data.controls.begin()));
}

void ReplayRecorder::Note(ReplayEventKind kind, uint32_t arg) {
    data.events.push_back({FrameNow(), kind, arg});
}

void ReplayRecorder::OnUpdate() {
    const uint32_t frame = FrameNow();
    // A time's index is its frame number, so with 10 times stored only frame 10 is accepted. After
    // a gap the size no longer grows, and later updates return here too.
    if (frame != data.frameBits.size()) {
        return; // a second call in one frame cannot happen; a frame missed would misplace the rest
    }
    data.frameBits.push_back(engine::BitCast<uint32_t>(engine::Time::UnscaledDeltaTime()));
    const double runSeconds = engine::Time::GameTime() - data.header.gameTime;
    // Taken every frame, not just for the periodic checks, because OnDestroyed needs the last
    // frame's hash for its closing check.
    lastHash = StateHash::Now();
    lastSeconds = runSeconds;
    // With a two-second step, 3.9 falls in bucket 1 and 4.1 in bucket 2, which adds a check.
    // lastBucket starts at -1, so a run starting at 0 seconds gets one on its first frame.
    const auto bucket = static_cast<long long>(std::floor(runSeconds / CheckEvery));
    if (bucket != lastBucket) {
        lastBucket = bucket;
        data.checks.push_back({frame, lastHash, runSeconds});
    }
    if (const ScoreManager* score = ScoreManager::Instance()) {
        data.finalScore = score->Score();
    }
    // The character may appear some frames into the run, so this is tried until a name is filled
    // in.
    if (data.header.characterName.empty()) {
        if (const CharacterController* c = CharacterController::Instance()) {
            data.header.characterName = c->CharacterName();
            data.header.acceleration = c->acceleration;
            data.header.maxSpeed = c->maxSpeed;
            data.header.liftCapacity = c->LiftCapacity;
            data.header.lives = c->TotalLifes;
            if (const CharacterSpawner* spawner = CharacterSpawner::Instance()) {
                data.header.character = spawner->currentCharacter;
            }
        }
    }
}

void ReplayRecorder::OnDestroyed() {
    // Without a recorded frame there is nothing to hand over, and the size minus one below would
    // wrap.
    if (ended || data.frameBits.empty()) {
        return;
    }
    ended = true;
    // The run's last frame gets a hash too, so a playback checks it to the end.
    const auto last = static_cast<uint32_t>(data.frameBits.size() - 1);
    if (data.checks.empty() || data.checks.back().frame != last) {
        data.checks.push_back({last, lastHash, lastSeconds});
    }
    // Events after the last recorded frame (none are expected) have no frame to play in.
    std::erase_if(data.events, [&](const ReplayEvent& e) { return e.frame > last; });
    ReplayDesk::RunRecorded(std::move(data));
}

} // namespace game
