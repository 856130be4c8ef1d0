#pragma once
// The window's size and fullscreen choice, remembered between launches in the preferences store.

#include "app/Options.hpp"

namespace engine {
class Engine;
class Preferences;
} // namespace engine

namespace app {

/// Preference keys of the remembered window.
inline constexpr const char* WindowWidthKey = "WindowWidth";
inline constexpr const char* WindowHeightKey = "WindowHeight";
inline constexpr const char* FullscreenKey = "Fullscreen";

/// Takes the remembered size and fullscreen choice into `options`, where the command line named none.
/// Stored values outside the sizes the command line allows are ignored.
void RecallWindow(const engine::Preferences& prefs, Options& options);
/// Stores the window's size (while it is not fullscreen) and whether it is fullscreen. A failed write
/// costs only the memory of the window, with one line on stderr.
void RememberWindow(engine::Engine& engine);

} // namespace app
