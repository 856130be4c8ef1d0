#pragma once
// One run of the program: brings the engine up, opens the start-up scene and runs frames.

#include "app/Options.hpp"

namespace app {

/// Runs the game as the options say; answers the exit status.
int RunSession(const Options& options);

} // namespace app
