#pragma once
// Records the run of its level scene: each frame's real seconds, what reached the game in it, and a
// state hash every two seconds of game time. Lives and dies with the level scene; when it goes the
// run is over and handed to the desk.

#include "engine/core/Component.hpp"
#include "engine/input/Input.hpp"
#include "game/replay/ReplayData.hpp"

#include <string>

namespace game {

class ReplayRecorder final : public engine::Component {
public:
    /// Seconds of game time between two state hashes.
    static constexpr double CheckEvery = 2.0;

    /// Starts the run: its header, and the frame it was built in.
    void Begin(ReplayHeader header);
    /// A press or release that reached a control.
    void NoteControl(engine::GameObject& control, engine::ControlAction action);
    /// An outside answer or a reward.
    void Note(ReplayEventKind kind, uint32_t arg);

    void OnUpdate() override;
    void OnDestroyed() override;

private:
    uint32_t FrameNow() const;
    ReplayData data;
    unsigned long long builtInFrame = 0;
    long long lastBucket = -1;
    uint32_t lastHash = 0;
    double lastSeconds = 0.0;
    bool ended = false;
};

} // namespace game
