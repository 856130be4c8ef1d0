#pragma once
// The cratefall program: command line, window or headless run, exit codes.

namespace app {

/// Runs the game with the given command line; answers the process exit status.
int RunCratefall(int argc, char** argv);

} // namespace app
