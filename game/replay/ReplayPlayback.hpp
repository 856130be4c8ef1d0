#pragma once
// A recorded run played back on an engine of its own: the same level, character and start, each
// frame's recorded time and what reached the game in it. Nothing of the player's is read or saved:
// the preferences, the games service and the ad counters live in memory for the playback only.
// The engine and the game keep process-wide state, so one playback runs in a process at a time.

#include "engine/core/Engine.hpp"
#include "game/replay/ReplayData.hpp"
#include "game/replay/ReplayDesk.hpp"

#include <memory>
#include <string>

namespace game {

class ReplayPlayback final {
public:
    /// Sets the playback up on an engine made from `def` (none may be running); headless unless `def`
    /// asks for a window. `replay` must outlive the playback.
    ReplayPlayback(const ReplayData& replay, const std::string& locale, engine::EngineDef def);
    /// Stops the services the playback started.
    ~ReplayPlayback();
    ReplayPlayback(const ReplayPlayback&) = delete;
    ReplayPlayback& operator=(const ReplayPlayback&) = delete;

    /// Plays `replay` back headless and as fast as possible; answers how it went.
    static ReplayDesk::Verdict PlayHeadless(const ReplayData& replay, const std::string& locale = "");

    /// False once every frame was played, the run went apart, or the run never began.
    bool Running() const;
    /// True when the next frame is the recording's last.
    bool LastFrameNext() const;
    /// Plays one frame at its recorded time.
    void Step();
    /// Frames stepped so far (the menu's before the run included).
    unsigned long long Frames() const { return frames; }
    /// What the run has shown so far.
    const ReplayDesk::Verdict& Verdict() const;
    engine::Engine& GetEngine() { return *engine; }

private:
    const ReplayData& replay;
    std::unique_ptr<engine::Engine> engine;
    unsigned long long frames = 0;
    unsigned long long limit = 0;
    bool pressed = false;
};

} // namespace game
