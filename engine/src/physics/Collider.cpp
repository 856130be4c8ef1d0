/*
 * Turns a collider definition into a Box2D fixture, placed on the nearest body up the transform
 * chain or on a static body of its own. Attach always starts with Detach, so it can be repeated
 * whenever the host, scale or offset changes. The world holds the collider from creation to
 * destruction, even while it is detached.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <box2d/box2d.h>

#include <cmath>

namespace engine {

Collider::~Collider() {
    if (Engine::HasCurrent() && (fixture != nullptr || ownStaticBody != nullptr)) {
        Detach();
        Engine::Current().Physics().Unregister(*this);
    }
}

void Collider::OnCreated() {
    Engine::Current().Physics().Register(*this);
    Attach();
}

void Collider::OnDestroyed() {
    Detach();
    Engine::Current().Physics().Unregister(*this);
}

void Collider::OnActivated() {
    Attach();
}
void Collider::OnDeactivated() {
    Detach();
}

void Collider::SetEnabled(bool on) {
    if (on == enabled) {
        return;
    }
    enabled = on;
    if (on) {
        Attach();
    } else {
        Detach();
    }
}

void Collider::Detach() {
    if (fixture != nullptr) {
        fixture->GetBody()->DestroyFixture(fixture);
        fixture = nullptr;
    }
    if (ownStaticBody != nullptr) {
        Engine::Current().Physics().World().DestroyBody(ownStaticBody);
        ownStaticBody = nullptr;
    }
    attachedTo.Reset();
}

void Collider::Attach() {
    Detach();
    if (!enabled || IsDestroyed() || !Object().IsLive() || Object().IsDestroyed() ||
        !Object().ActiveInHierarchy()) {
        return;
    }
    PhysicsWorld& world = Engine::Current().Physics();
    Body* host = nullptr;
    // The search starts at the collider's own object, so a body there wins over one on a parent.
    for (Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
        Body* b = t->Object().GetComponent<Body>();
        if (b != nullptr && b->Native() != nullptr) {
            host = b;
            break;
        }
    }
    const Vec3 pos = GetTransform().Position();
    const Vec3 scale = GetTransform().LossyScale();
    b2Body* target = nullptr;
    Vec3 rel;
    if (host != nullptr) {
        target = host->Native();
        rel = pos - host->GetTransform().Position();
        attachedTo = host;
    } else {
        b2BodyDef bd;
        bd.type = b2_staticBody;
        bd.position.Set(pos.x, pos.y);
        ownStaticBody = world.World().CreateBody(&bd);
        target = ownStaticBody;
    }
    attachedOffset = rel;
    attachedScale = scale;
    syncedVersion = GetTransform().Version();

    const float sx = std::abs(scale.x);
    const float sy = std::abs(scale.y);
    // The offset uses the signed scale, so a negative scale mirrors it, while sizes use the
    // absolute value. With the host at x 10, the collider at x 12, offset 0.5 and scale -2, the
    // centre is 2 - 1 = 1 from the host.
    const b2Vec2 centre(rel.x + def.offset.x * scale.x, rel.y + def.offset.y * scale.y);
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef fd;
    if (def.shape == ColliderShape::Circle) {
        circle.m_p = centre;
        // Circles ignore size.y and take the larger scale; the floor keeps a zero scale from
        // giving a zero radius.
        circle.m_radius = std::max(0.001f, def.size.x * 0.5f * std::max(sx, sy));
        fd.shape = &circle;
    } else {
        box.SetAsBox(std::max(0.001f, def.size.x * 0.5f * sx), std::max(0.001f, def.size.y * 0.5f * sy),
                     centre, 0.0f);
        fd.shape = &box;
    }
    fd.isSensor = def.isTrigger;
    fd.friction = def.friction;
    fd.density = 1.0f;
    // The contact listener casts this back to Collider*.
    fd.userData.pointer = reinterpret_cast<uintptr_t>(this);
    fixture = target->CreateFixture(&fd);
}

} // namespace engine
