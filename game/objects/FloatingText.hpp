#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class Body;
} // namespace engine

namespace game {

/// A short world-space text that rises at a steady speed and is gone after `DestroyTime`. Sits on
/// the floating-text template next to a WorldText and a Body (gravity off: the rise is the velocity
/// set every frame).
class FloatingText final : public engine::Component {
public:
    float DestroyTime = 1.5f; ///< lifetime, seconds of game time

    /// Schedules its own end, finds its body and draws its text on "Ground", order 3.
    void OnStart() override;
    /// Rises straight up at Speed.
    void OnUpdate() override;

    /// Rising speed, world units per second.
    float Speed() const { return speed; }
    /// Sets the rising speed, world units per second.
    void SetSpeed(float value) { speed = value; }

private:
    engine::Handle<engine::Body> body;
    float speed = 0.2f;
};

} // namespace game
