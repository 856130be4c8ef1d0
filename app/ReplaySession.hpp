#pragma once
// A recorded run played back: the same level, character and start, each frame's recorded time and
// what reached the game in it. Nothing of the player's is read or saved: the preferences, the games
// service and the ad counters live in memory for the playback only.

#include "app/Options.hpp"

namespace app {

/// Plays `options.replay` back; answers 0 when it verified, 1 when it went apart, 2 for a file that
/// is not a replay this build reads (one line on stderr).
int RunReplay(const Options& options);

} // namespace app
