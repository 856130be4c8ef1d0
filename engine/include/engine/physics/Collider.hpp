#pragma once
// A box or circle collider. It becomes a fixture of the nearest body: its own object's, else the
// nearest ancestor's; without any body it gets a static one of its own. Removing a body
// re-attaches the object's colliders to the nearest ancestor body.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

struct b2Fixture;
struct b2Body;

namespace engine {

class Body;

/// An axis-aligned box or a circle.
enum class ColliderShape { Box, Circle };

/// Settings of a collider, given when it is added. Sizes and offsets scale with the transform.
struct ColliderDef {
    ColliderShape shape = ColliderShape::Box; ///< box or circle
    Vec2 size{1.0f, 1.0f}; ///< box: full width and height; circle: size.x is the diameter (local units)
    Vec2 offset;           ///< centre relative to the object, local units
    bool isTrigger = true; ///< triggers report contacts and do not push
    /// Box2D friction coefficient (usually 0..1; 0 slides freely), mixed with the other fixture's as
    /// sqrt(a * b); only solid (non-trigger) contacts use it. Density is always 1.
    float friction = 0.0f;
};

/// A component that becomes one Box2D fixture of the nearest body.
class Collider final : public Component {
public:
    /// A collider with these settings; the fixture is made when the object goes live.
    explicit Collider(ColliderDef def = {}) : def(def) {}
    /// Removes the fixture (or its own static body) if still there.
    ~Collider() override;

    /// Attaches the fixture to the nearest body.
    void OnCreated() override;
    /// Removes the fixture; no more contacts are reported for it.
    void OnDestroyed() override;
    /// Attaches the fixture again.
    void OnActivated() override;
    /// Removes the fixture while the object is inactive.
    void OnDeactivated() override;

    /// Switches the collider on or off; a switched-off collider meets nothing.
    void SetEnabled(bool on);
    /// The collider's own switch (SetEnabled), whatever the object's active state.
    bool Enabled() const { return enabled; }
    /// The settings it was made with.
    const ColliderDef& Def() const { return def; }
    /// The body the fixture belongs to (may be on an ancestor), or null with its own static body or none.
    Body* AttachedBody() const { return attachedTo.Get(); }

private:
    friend class PhysicsWorld;
    void Attach();
    void Detach();
    ColliderDef def;
    bool enabled = true;
    b2Fixture* fixture = nullptr;
    b2Body* ownStaticBody = nullptr;
    Handle<Body> attachedTo;
    Vec3 attachedOffset; // object position relative to the body object, world units
    Vec3 attachedScale;
    unsigned syncedVersion = 0;
};

} // namespace engine
