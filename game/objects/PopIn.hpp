#pragma once

#include "engine/core/Component.hpp"

namespace game {

/// Makes its object arrive with a bounce whenever it is shown: it grows from small past its size
/// and settles, on real time (a game over stops the game's). With calm motion it simply appears.
class PopIn final : public engine::Component {
public:
    /// Starts the bounce.
    void OnActivated() override;
    /// Scales the object along the bounce until it rests at its own size.
    void OnUpdate() override;

    float seconds = 0.4f;   ///< length of the bounce
    float overshoot = 1.2f; ///< largest scale on the way

private:
    float age = -1.0f; ///< below 0 while at rest
};

} // namespace game
