#pragma once
// The one way game code reaches the stored preferences.

#include "engine/core/Engine.hpp"
#include "engine/store/Preferences.hpp"

namespace game {

/// The running engine's preferences: the game's settings, progress and records. Do not keep the
/// reference past the engine.
inline engine::Preferences& Prefs() {
    return engine::Engine::Current().Prefs();
}

} // namespace game
