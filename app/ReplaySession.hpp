#pragma once
// A recorded run played back: the same level, character and start, each frame's recorded time and
// what reached the game in it. Nothing of the player's is read or saved: the preferences, the games
// service and the ad counters live in memory for the playback only.

#include "app/Options.hpp"
#include "game/replay/ReplayData.hpp"
#include "game/replay/ReplayDesk.hpp"

namespace app {

/// A window to watch a playback in, at the recorded pace: Space or P pauses, Right or Up doubles the
/// speed (up to 8x), Left or Down halves it, Escape or closing the window ends it. The last frame
/// stays on screen until then.
struct PlaybackWindow {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    engine::RendererKind renderer = engine::RendererKind::Auto;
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
