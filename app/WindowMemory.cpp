/*
 * The stored state is read into the options before the engine exists and written back while the
 * engine still lives, because window and store are both reached through it.
 */
#include "app/WindowMemory.hpp"

#include "engine/core/Engine.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/UiElement.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <exception>

namespace app {

void RecallWindow(const engine::Preferences& prefs, Options& options) {
    try {
        if (!options.windowSizeGiven && prefs.HasKey(WindowWidthKey) && prefs.HasKey(WindowHeightKey)) {
            const int w = prefs.GetInt(WindowWidthKey);
            const int h = prefs.GetInt(WindowHeightKey);
            // Width and height stand or fall together: one side out of range leaves both options
            // as they were.
            if (w >= engine::CanvasMetrics::MinimumWindowWidth && w <= MaxWindowWidth &&
                h >= engine::CanvasMetrics::MinimumWindowHeight && h <= MaxWindowHeight) {
                options.width = w;
                options.height = h;
            }
        }
        if (!options.fullscreen && prefs.HasKey(FullscreenKey)) {
            options.fullscreen = prefs.GetInt(FullscreenKey) == 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: the remembered window could not be read (%s); using the defaults\n",
                     e.what());
    }
}

void RememberWindow(engine::Engine& engine) {
    SDL_Window* window = engine.GetRenderer().Window();
    if (window == nullptr) {
        return;
    }
    engine::Preferences& prefs = engine.Prefs();
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit too, so the test catches both kinds of
    // fullscreen.
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    prefs.TrySetInt(FullscreenKey, fullscreen ? 1 : 0);
    // A fullscreen window's size is not stored, so the last windowed size survives for a later
    // run.
    if (!fullscreen) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window, &w, &h);
        prefs.TrySetInt(WindowWidthKey, w);
        prefs.TrySetInt(WindowHeightKey, h);
    }
}

} // namespace app
