#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

namespace engine {
class GameObject;
}

namespace game {

/// A crate that lands on the stack squashes a little and springs back. Only its picture changes
/// (the sprite's drawn size); the stack, its colliders and its positions stay as the rules set them.
class LandingSquash final : public engine::Component {
public:
    /// Squashes the picture of `landed`, adding the component the first time.
    static void Start(engine::GameObject& landed);
    /// Springs the picture back to its own size.
    void OnUpdate() override;
    /// True while the picture is squashed.
    bool Squashed() const { return age >= 0.0f; }

    float seconds = 0.18f; ///< time to spring back
    float amount = 0.2f;   ///< how much wider (and lower) it starts

private:
    void Restart();
    engine::Vec2 rest{};
    bool haveRest = false;
    float age = -1.0f;
};

} // namespace game
