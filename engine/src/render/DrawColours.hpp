#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/DrawColours.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// Small conversions the renderer's drawing shares: engine colours to SDL's bytes, whole-pixel
// rectangles to SDL's float ones.

#include "engine/core/Math.hpp"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine {

inline Uint8 Channel(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline SDL_Color Rgba(Color c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

inline SDL_FRect ToF(const SDL_Rect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
            static_cast<float>(r.h)};
}

} // namespace engine
