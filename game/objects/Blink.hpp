#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

namespace game {

/// Switches a light object off and on every `time` seconds of game time (so it holds still while
/// the game is frozen). `Light` must not be this object or one of its parents: once switched off,
/// they would never be switched on again.
class Blink final : public engine::Component {
public:
    engine::Handle<engine::GameObject> Light; ///< the object switched off and on
    float time = 0.3f;                        ///< seconds between two switches
    float tempTimer = 0.0f;                   ///< seconds left until the next switch
    bool Enabled = true;                      ///< whether the light counts as on; flipped at each switch

    /// Starts the first interval.
    void OnStart() override;
    /// Switches once the interval is used up, then counts the frame's game time off.
    void OnUpdate() override;
};

} // namespace game
