#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/WindowIcon.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// The window's own icon, drawn from the game's SVG art.

struct SDL_Window;

namespace engine {

/// Gives `window` the icon rasterised from the asset (an SVG below assets/) at 64x64 pixels. An icon that
/// cannot be read or drawn leaves the system's default icon, with one line on stderr.
void SetWindowIcon(SDL_Window* window, const char* asset);

} // namespace engine
