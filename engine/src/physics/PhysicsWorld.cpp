/*
 * Steps a Box2D world and keeps it in agreement with the engine's transforms. Each step pushes
 * transforms changed by code into the bodies, simulates, pulls the resulting motion back, and only
 * then delivers the trigger contacts queued meanwhile. Version numbers saved at each sync tell a
 * move made by code from one made by physics. The positions marked at the start and end of a step
 * let DrawPosition blend between them for drawing.
 */
#include "engine/physics/PhysicsWorld.hpp"

#include "core/SafeCall.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace engine {

class PhysicsWorld::Listener final : public b2ContactListener {
public:
    explicit Listener(PhysicsWorld& w) : world(w) {}
    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        if (!fa->IsSensor() && !fb->IsSensor()) {
            return; // solid contacts push; only triggers report
        }
        auto* a = reinterpret_cast<Collider*>(fa->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider*>(fb->GetUserData().pointer);
        if (a != nullptr && b != nullptr) {
            world.QueueContact(a, b);
        }
    }

private:
    PhysicsWorld& world;
};

PhysicsWorld::PhysicsWorld()
    : world(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))), listener(std::make_unique<Listener>(*this)) {
    world->SetContactListener(listener.get());
}

PhysicsWorld::~PhysicsWorld() {
    world->SetContactListener(nullptr);
}

// Swaps in a fresh world only when the old one holds no bodies or joints, since live Body and
// Collider objects keep raw pointers into it. A collider's own static body counts as well. On the
// early return, queued contacts are kept too.
void PhysicsWorld::StartOver() {
    if (world->GetBodyCount() != 0 || world->GetJointCount() != 0) {
        return; // something kept across scenes still has a body here
    }
    world->SetContactListener(nullptr);
    world = std::make_unique<b2World>(b2Vec2(0.0f, -9.81f));
    world->SetContactListener(listener.get());
    pending.clear();
}

void PhysicsWorld::Register(Body& b) {
    bodies.push_back(&b);
}
void PhysicsWorld::Unregister(Body& b) {
    std::erase(bodies, &b);
}
void PhysicsWorld::Register(Collider& c) {
    if (std::find(colliders.begin(), colliders.end(), &c) == colliders.end()) {
        colliders.push_back(&c);
    }
}
void PhysicsWorld::Unregister(Collider& c) {
    std::erase(colliders, &c);
}

// Called during the Box2D step, when the world is locked and bodies cannot be created or
// destroyed. Handlers may want to do just that, so the pair waits for DispatchContacts.
void PhysicsWorld::QueueContact(Collider* a, Collider* b) {
    pending.push_back({a, b});
}

void PhysicsWorld::DetachCollidersOf(b2Body* body) {
    for (Collider* c : colliders) {
        if (c->fixture != nullptr && c->fixture->GetBody() == body) {
            c->Detach();
        }
    }
}

namespace {
void ReattachIn(GameObject& o) {
    for (const auto& comp : o.Components()) {
        if (auto* c = dynamic_cast<Collider*>(comp.get());
            c != nullptr && !c->IsDestroyed() && c->Enabled()) {
            c->OnActivated(); // re-attach to the nearest body
        }
    }
    for (Transform* child : o.GetTransform().Children()) {
        ReattachIn(child->Object());
    }
}
} // namespace

void PhysicsWorld::ReattachColliders(GameObject& root) {
    if (!root.IsLive()) {
        return;
    }
    ReattachIn(root);
}

void PhysicsWorld::PushTransforms() {
    for (Body* b : bodies) {
        if (b->body == nullptr) {
            continue;
        }
        const unsigned v = b->GetTransform().Version();
        if (v != b->syncedVersion) {
            const Vec3 p = b->GetTransform().Position();
            b->body->SetTransform({p.x, p.y}, 0.0f);
            b->body->SetAwake(true);
            b->syncedPosition = p;
            b->syncedVersion = v;
        }
    }
    // Attach does not touch the collider list, so calling it inside this loop leaves the iteration
    // valid.
    for (Collider* c : colliders) {
        if (c->fixture == nullptr && c->ownStaticBody == nullptr) {
            continue;
        }
        const unsigned v = c->GetTransform().Version();
        if (v == c->syncedVersion) {
            continue;
        }
        c->syncedVersion = v;
        if (c->ownStaticBody != nullptr) {
            const Vec3 p = c->GetTransform().Position();
            if (!(c->GetTransform().LossyScale() == c->attachedScale)) {
                c->Attach();
            } else {
                c->ownStaticBody->SetTransform({p.x, p.y}, 0.0f);
            }
            continue;
        }
        Body* host = c->attachedTo.Get();
        if (host == nullptr) {
            c->Attach();
            continue;
        }
        const Vec3 rel = c->GetTransform().Position() - host->GetTransform().Position();
        const Vec3 d = rel - c->attachedOffset;
        // A collider that merely rides along keeps its fixture: if the host goes from x 3 to 5 and
        // the collider from 4 to 6, the offset stays 1 and nothing is rebuilt.
        if (std::abs(d.x) > 1e-5f || std::abs(d.y) > 1e-5f ||
            !(c->GetTransform().LossyScale() == c->attachedScale)) {
            c->Attach();
        }
    }
}

void PhysicsWorld::PullTransforms() {
    for (Body* b : bodies) {
        if (b->body == nullptr || b->def.type == BodyType::Static || !b->body->IsEnabled()) {
            continue;
        }
        b2Vec2 v = b->body->GetLinearVelocity();
        b2Vec2 p = b->body->GetPosition();
        bool changed = false;
        // Each axis is tested alone: with a limit of 0.5, a velocity of (0.3, 2) becomes (0, 2). A
        // limit of 0 turns this off.
        if (b->def.stopBelowSpeed > 0.0f) {
            if (v.x != 0.0f && std::abs(v.x) < b->def.stopBelowSpeed) {
                v.x = 0.0f;
                changed = true;
            }
            if (v.y != 0.0f && std::abs(v.y) < b->def.stopBelowSpeed) {
                v.y = 0.0f;
                changed = true;
            }
        }
        if (b->def.lockY) {
            if (v.y != 0.0f) {
                v.y = 0.0f;
                changed = true;
            }
            // Holds the height of the last sync. Code can still move the body vertically, because
            // PushTransforms updates syncedPosition first.
            if (p.y != b->syncedPosition.y) {
                p.y = b->syncedPosition.y;
                b->body->SetTransform(p, 0.0f);
            }
        }
        if (changed) {
            b->body->SetLinearVelocity(v);
        }
        // The transform moves by what the body moved in this step, from where it is now: a body that
        // rides under another one (a rising text on a carried crate) keeps its parent's move as well.
        Transform& t = b->GetTransform();
        const Vec3 old = t.Position();
        // Say the body went from 5 to 5.2 while its parent's pull already carried this transform
        // from 5 to 6. The result is 6 + 0.2 = 6.2, and the body is then moved to 6.2 to match.
        const Vec3 now{old.x + (p.x - b->syncedPosition.x), old.y + (p.y - b->syncedPosition.y), old.z};
        if (old.x != now.x || old.y != now.y) {
            t.SetPosition(now);
        }
        if (now.x != p.x || now.y != p.y) {
            b->body->SetTransform({now.x, now.y}, 0.0f);
        }
        b->syncedPosition = now;
        // Read after SetPosition, so the next push does not mistake this write for a move made by
        // code.
        b->syncedVersion = t.Version();
    }
}

void PhysicsWorld::DispatchContacts() {
    if (pending.empty()) {
        return;
    }
    std::vector<Pending> batch;
    // Handlers run over a local list, so a contact queued meanwhile waits for the next dispatch
    // and cannot disturb this loop.
    batch.swap(pending);
    auto usable = [](Collider* c) {
        return c != nullptr && c->Enabled() && !c->IsDestroyed() && !c->Object().IsDestroyed() &&
               c->Object().ActiveInHierarchy();
    };
    auto deliver = [&](Collider* self, Collider* other) {
        GameObject& o = self->Object();
        // Indexed, with the size read again each time, because a handler may add components and
        // invalidate iterators.
        for (size_t i = 0; i < o.Components().size(); ++i) {
            Component* comp = o.Components()[i].get();
            if (comp->IsDestroyed() || !comp->IsActive()) {
                continue;
            }
            if (!usable(self) || !usable(other)) {
                return;
            }
            SafeCall("trigger contact", [&] { comp->OnTriggerBegin(*other); });
        }
    };
    for (auto& p : batch) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (!usable(a) || !usable(b)) {
            continue;
        }
        deliver(a, b);
        // The first delivery may have destroyed or disabled either collider, so both are looked up
        // and checked again.
        a = p.a.Get();
        b = p.b.Get();
        if (!usable(a) || !usable(b)) {
            continue;
        }
        deliver(b, a);
    }
}

void PhysicsWorld::MarkStepStart() {
    // Before the pushes: a transform teleported since the last step starts its drawn motion there.
    for (Body* b : bodies) {
        b->stepFrom = b->GetTransform().Position();
    }
}

void PhysicsWorld::MarkStepEnd() {
    // After every pull, so a body that follows a parent moved later in the same pass is seen at rest.
    for (Body* b : bodies) {
        const Transform& t = b->GetTransform();
        b->stepTo = t.Position();
        b->drawnVersion = t.Version();
    }
}

void PhysicsWorld::SetStepFraction(float fraction) {
    stepFraction = std::clamp(fraction, 0.0f, 1.0f);
}

Vec3 PhysicsWorld::DrawPosition(const Transform& t) const {
    const Vec3 here = t.Position();
    for (const Transform* a = &t; a != nullptr; a = a->Parent()) {
        const Body* b = a->Object().GetComponent<Body>();
        if (b == nullptr || b->body == nullptr || b->def.type == BodyType::Static || !b->body->IsEnabled()) {
            continue; // rides on whatever its parent rides on
        }
        if (a->Version() != b->drawnVersion) {
            return here; // moved by code since the last step: no smear
        }
        // With stepFrom 2, stepTo 3 and a fraction of 0.25, the lag is -1 * 0.75, so an object now
        // at 3 is drawn at 2.25. A fraction of 1 draws it where it is.
        const Vec3 lag = (b->stepFrom - b->stepTo) * (1.0f - stepFraction);
        return here + lag;
    }
    return here;
}

void PhysicsWorld::Step(float seconds) {
    MarkStepStart();
    PushTransforms();
    world->Step(seconds, 8, 3);
    PullTransforms();
    MarkStepEnd();
    // Runs after MarkStepEnd, so a body moved by a handler no longer matches drawnVersion and is
    // drawn at its new place without blending.
    DispatchContacts();
}

} // namespace engine
