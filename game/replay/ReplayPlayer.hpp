#pragma once
// Plays a recorded run back in its level scene: hands each frame's recorded presses and releases to
// the controls just before the frame that had them, delivers the recorded reward in its frame, and
// compares the state hashes. The frame times themselves are counted by whoever steps the engine
// (ReplayDesk::NextFrameSeconds).

#include "engine/core/Component.hpp"
#include "game/ads/ContinueTicket.hpp"
#include "game/replay/ReplayData.hpp"

#include <cstddef>

namespace game {

class ReplayPlayer final : public engine::Component {
public:
    /// The run's frame 0 is the next one.
    void OnCreated() override;
    void OnUpdate() override;
    /// A level that goes before its last recorded frame has gone apart.
    void OnDestroyed() override;

    /// The recorded answer of kind `kind` in this frame, if the recording has one next.
    bool TakeAnswer(ReplayEventKind kind, uint32_t& arg);
    /// The recording showed the rewarded ad here: counted as an adapter counts it, and the ticket for
    /// its reward taken.
    void ShowRewarded();
    /// The run went apart here.
    void Diverge(const std::string& reason);

private:
    uint32_t FrameNow() const;
    /// Queues what reached the game in `frame` for its input phase.
    void Queue(uint32_t frame);
    unsigned long long builtInFrame = 0;
    std::size_t nextControl = 0; // events handed to the controls so far
    std::size_t nextAnswer = 0;  // answers taken so far
    std::size_t nextCheck = 0;
    ContinueTicket ticket;
};

} // namespace game
