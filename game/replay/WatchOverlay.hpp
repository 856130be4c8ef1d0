#pragma once
// What a watcher sees over a run played back: a small bar (pause, speed, leave) while it plays, and
// the playback's own game-over panel once it is over. The watcher's presses never reach the run: the
// session hands them to this overlay alone (see Press), so its buttons are the only ones that work.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "game/replay/ReplayWatch.hpp"

#include <cstdint>
#include <optional>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

class WatchOverlay final : public engine::Component {
public:
    /// The overlay of the playback being watched; reads empty once its scene is gone.
    static inline engine::Handle<WatchOverlay> Instance;

    /// The fastest speed, times the recorded pace.
    static constexpr int MaxSpeed = 8;

    engine::Handle<engine::GameObject> Bar;      ///< pause, speed and leave, shown while the run plays
    engine::Handle<engine::Label> PauseCaption;  ///< "PAUSE" or "PLAY"
    engine::Handle<engine::Image> PauseIcon;     ///< a pause sign while it plays, a play sign while paused
    engine::Handle<engine::Label> SpeedCaption;  ///< "1x" .. "8x"
    engine::Handle<engine::GameObject> EndPanel; ///< the playback's own game-over panel
    engine::Handle<engine::Label> EndScore;      ///< "Score : <n>"
    int64_t FinalScore = 0;                      ///< the recorded run's score
    ReplayWatch::Back Back = ReplayWatch::Back::Exit; ///< where the watcher goes afterwards

    /// Sets `Instance`.
    void OnCreated() override;

    bool Paused() const { return paused; }
    int Speed() const { return speed; }
    bool Ended() const { return ended; }
    /// What the watcher picked, once they picked.
    std::optional<ReplayWatch::Choice> Picked() const { return picked; }

    void TogglePause();
    /// Doubles the speed, from the fastest back to the recorded pace.
    void NextSpeed();
    void Faster();
    void Slower();
    /// The bar's leave button: from a game over, on to its choices (the end panel); else away at once.
    void Leave();
    /// The run is over: the bar goes and the panel shows the run's score.
    void ShowEnd();
    /// A button of the end panel.
    void Pick(ReplayWatch::Choice choice);
    /// Space, Enter or a gamepad's A: pauses and resumes while the run plays; on the end panel, its
    /// first button.
    void Confirm();

    /// A press of the watcher at a window pixel: clicks the overlay's button under it, if any. True when
    /// a button of the overlay took it; nothing else ever gets it.
    bool Press(engine::Vec2 windowPixel);

private:
    void ShowState();
    bool paused = false;
    int speed = 1;
    bool ended = false;
    std::optional<ReplayWatch::Choice> picked;
};

} // namespace game
