#pragma once
// A 2D physics body (Box2D). Physics units are world units.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

struct b2Body;

namespace engine {

/// As Box2D has them: static never moves, kinematic moves by its velocity only, dynamic feels gravity
/// and contacts.
enum class BodyType { Static, Kinematic, Dynamic };

/// Settings of a body, given when it is added.
struct BodyDef {
    BodyType type = BodyType::Dynamic; ///< how the body moves
    /// Multiplies the world's gravity (9.81 world units/s^2 down) for this body; 0 floats.
    float gravityScale = 1.0f;
    /// Box2D linear damping, per second: each step scales the velocity by 1 / (1 + step * damping);
    /// 0 keeps it. Drag, not friction: it acts without contact.
    float linearDamping = 0.0f;
    /// Never rotate (the engine draws no rotation anyway).
    bool fixedRotation = true;
    /// After each step, a horizontal or vertical speed below this (world units per second) snaps to
    /// exactly 0 (damping alone only approaches 0); 0 turns it off.
    float stopBelowSpeed = 0.0f;
    /// Keep the body's height where it was placed (a character walking on flat ground).
    bool lockY = false;
};

/// A component that wraps one b2Body placed at its object's world position. Colliders on the object or
/// below it become its fixtures.
class Body final : public Component {
public:
    /// A body with these settings; the b2Body is made when the object goes live.
    explicit Body(BodyDef def = {}) : def(def) {}
    /// Destroys the b2Body if it still exists.
    ~Body() override;

    /// Creates the b2Body and takes over the colliders below that rode on an ancestor's body.
    void OnCreated() override;
    /// Destroys the b2Body; the colliders it carried move to the nearest ancestor body.
    void OnDestroyed() override;
    /// Enables the b2Body again.
    void OnActivated() override;
    /// Disables the b2Body: it neither moves nor meets anything while inactive.
    void OnDeactivated() override;

    /// Linear velocity in world units per second.
    Vec2 Velocity() const;
    /// Sets the linear velocity in world units per second and wakes the body; kept until it exists.
    void SetVelocity(Vec2 v);
    /// The settings it was made with.
    const BodyDef& Def() const { return def; }

    /// The Box2D body (null until created or after removal). Owned by the physics world; do not keep it.
    b2Body* Native() const { return body; }

private:
    friend class PhysicsWorld;
    friend class Collider;
    BodyDef def;
    b2Body* body = nullptr;
    Vec2 pendingVelocity;
    unsigned syncedVersion = ~0u;
    Vec3 syncedPosition;
    // World positions at the start and the end of the last physics step, for drawing in between;
    // `drawnVersion` is the transform's version at the end of that step.
    Vec3 stepFrom;
    Vec3 stepTo;
    unsigned drawnVersion = ~0u;
};

} // namespace engine
