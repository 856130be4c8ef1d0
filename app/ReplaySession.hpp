#pragma once
// A recorded run played back: the same level, character and start, each frame's recorded time and
// what reached the game in it. Nothing of the player's is read or saved: the preferences, the games
// service and the ad counters live in memory for the playback only.

#include "app/Options.hpp"
#include "game/replay/ReplayData.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayPlayback.hpp"
#include "game/replay/ReplayWatch.hpp"

#include <SDL2/SDL_events.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

/// A window to watch a playback in, at the recorded pace. The bar across the top (pause, speed, exit)
/// takes clicks and touches; Space or P pauses, Right or Up doubles the speed (up to 8x), Left or Down
/// halves it, Escape leaves. The run ends on the playback's own game-over panel.
struct PlaybackWindow {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    engine::RendererKind renderer = engine::RendererKind::Auto;
};

/// A playback being watched, one shown frame at a time (so that a browser's frames can drive it too).
/// Every event of the window goes to the watcher's bar and panel; none reaches the run.
class Watcher final {
public:
    /// Starts playing `replay` on an engine of its own (none may be running): in `window`, or
    /// headless and unpaced when it is null. The panel at the end leads `back`. It speaks the language
    /// the game would: `locale`'s when it names one, else `language` (the player's stored choice).
    Watcher(game::ReplayData replay, const std::string& locale, const PlaybackWindow* window,
            game::ReplayWatch::Back back, const std::string& language = "");
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    /// One shown frame: the watcher's input, then as many frames of the run as the speed asks for
    /// (none while paused or over), then the wait for the next one. False once the watcher left.
    bool Frame();
    /// What the watcher picked (Leave when the window was closed).
    game::ReplayWatch::Choice Picked() const;
    /// Plays what is left of the run unseen and answers how it went.
    game::ReplayDesk::Verdict Finish();
    /// True once the window was closed.
    bool Closed() const { return closed; }
    game::ReplayPlayback& Playback() { return *playback; }

private:
    // Takes the watcher's events as they come in, whoever pumps the window's queue (each frame of the
    // run does too): none of them must reach the run, and none may be lost to it.
    static int TakeEvent(void* watcher, SDL_Event* event);
    void ReadWatcher();
    void Play();
    std::mutex eventsLock;
    std::vector<SDL_Event> events;
    game::ReplayData replay; // the playback keeps a reference to it
    std::unique_ptr<game::ReplayPlayback> playback;
    bool shown = false;
    bool closed = false;
    bool redraw = false;
    unsigned long long frameStart = 0;
};

/// Plays `replay` back on an engine of its own (none may be running): headless and as fast as
/// possible without a window; answers how it went.
game::ReplayDesk::Verdict PlayReplay(const game::ReplayData& replay, const std::string& locale = "",
                                     const PlaybackWindow* window = nullptr);
/// The summary line of a playback.
std::string ReplaySummary(const game::ReplayData& replay, const game::ReplayDesk::Verdict& verdict);

/// Plays `options.replay` back; answers 0 when it verified, 1 when it went apart, 2 for a file that
/// is not a replay this build reads (one line on stderr).
int RunReplay(const Options& options);

} // namespace app
