#pragma once
// What the benchmark programs share: an engine that draws through SDL's offscreen driver (or
// nothing, when headless), plays no sound and counts exactly 1/60 s per frame.

#include "engine/core/Engine.hpp"

#include <cstdlib>

namespace bench {

inline engine::EngineDef EngineSettings(bool headless = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::EngineDef def;
    def.headless = headless;
    def.fixedFrameTime = 1.0 / 60.0;
    return def;
}

} // namespace bench
