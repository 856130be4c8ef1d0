/*
 * Ties a Box2D body to a game object's lifetime. Creation builds the body from the definition and
 * the current transform, then registers it with the physics world; destruction undoes this and
 * lets the colliders find another host. Activation only enables or disables the body, so it
 * survives being switched off.
 */
#include "engine/physics/Body.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <box2d/box2d.h>

namespace engine {

namespace {
b2BodyType ToBox2D(BodyType t) {
    switch (t) {
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Kinematic:
        return b2_kinematicBody;
    case BodyType::Dynamic:
        break;
    }
    return b2_dynamicBody;
}
} // namespace

Body::~Body() {
    if (body != nullptr && Engine::HasCurrent()) {
        Engine::Current().Physics().Unregister(*this);
        Engine::Current().Physics().World().DestroyBody(body);
        body = nullptr;
    }
}

void Body::OnCreated() {
    PhysicsWorld& world = Engine::Current().Physics();
    const Vec3 p = GetTransform().Position();
    b2BodyDef bd;
    bd.type = ToBox2D(def.type);
    bd.position.Set(p.x, p.y);
    bd.gravityScale = def.gravityScale;
    bd.linearDamping = def.linearDamping;
    bd.fixedRotation = def.fixedRotation;
    bd.linearVelocity.Set(pendingVelocity.x, pendingVelocity.y);
    bd.enabled = Object().ActiveInHierarchy();
    body = world.World().CreateBody(&bd);
    syncedPosition = p;
    syncedVersion = GetTransform().Version();
    world.Register(*this);
    // Must follow the creation of the body: colliders on this object or its children that were
    // attached elsewhere now search again and can find it.
    world.ReattachColliders(Object());
}

void Body::OnDestroyed() {
    if (body == nullptr) {
        return;
    }
    PhysicsWorld& world = Engine::Current().Physics();
    // Colliders riding on this body let go first; then they find the next body up the chain.
    world.Unregister(*this);
    b2Body* old = body;
    body = nullptr;
    // Box2D frees a body's fixtures along with it, so colliders must drop their fixture pointers
    // before DestroyBody.
    world.DetachCollidersOf(old);
    world.World().DestroyBody(old);
    world.ReattachColliders(Object());
}

void Body::OnActivated() {
    if (body != nullptr) {
        body->SetEnabled(true);
    }
}

void Body::OnDeactivated() {
    if (body != nullptr) {
        body->SetEnabled(false);
    }
}

Vec2 Body::Velocity() const {
    if (body == nullptr) {
        return pendingVelocity;
    }
    const b2Vec2 v = body->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::SetVelocity(Vec2 v) {
    // Kept even without a body, so a velocity set before OnCreated goes into the body definition.
    pendingVelocity = v;
    if (body != nullptr) {
        body->SetLinearVelocity({v.x, v.y});
        if (v.x != 0.0f || v.y != 0.0f) {
            body->SetAwake(true);
        }
    }
}

} // namespace engine
