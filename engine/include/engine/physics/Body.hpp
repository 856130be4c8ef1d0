#pragma once
// A 2D physics body (Box2D). Physics units are world units.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

struct b2Body;

namespace engine {

enum class BodyType { Static, Kinematic, Dynamic };

/// Settings of a body, given when it is added.
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1.0f;
    float linearDamping = 0.0f;
    bool fixedRotation = true;
    /// After each step, a horizontal or vertical speed below this snaps to exactly 0
    /// (damping alone only approaches 0).
    float stopBelowSpeed = 0.0f;
    /// Keep the body's height where it was placed (a character walking on flat ground).
    bool lockY = false;
};

class Body final : public Component {
public:
    explicit Body(BodyDef def = {}) : def(def) {}
    ~Body() override;

    void OnCreated() override;
    void OnDestroyed() override;
    void OnActivated() override;
    void OnDeactivated() override;

    /// Linear velocity in world units per second.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    const BodyDef& Def() const { return def; }

    /// The Box2D body (null until created or after removal). Owned by the physics world.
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
