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

enum class ColliderShape { Box, Circle };

struct ColliderDef {
    ColliderShape shape = ColliderShape::Box;
    Vec2 size{1.0f, 1.0f}; ///< box: full width and height; circle: size.x is the diameter (local units)
    Vec2 offset;           ///< centre relative to the object, local units
    bool isTrigger = true; ///< triggers report contacts and do not push
    float friction = 0.0f;
};

class Collider final : public Component {
public:
    explicit Collider(ColliderDef def = {}) : def(def) {}
    ~Collider() override;

    void OnCreated() override;
    void OnDestroyed() override;
    void OnActivated() override;
    void OnDeactivated() override;

    /// Switches the collider on or off; a switched-off collider meets nothing.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled; }
    const ColliderDef& Def() const { return def; }
    /// The body the fixture belongs to (may be on an ancestor), or null.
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
