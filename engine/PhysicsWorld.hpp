#pragma once
// The Box2D world: fixed steps, transform sync and trigger contacts dispatched after each step.

#include "engine/Handle.hpp"

#include <memory>
#include <vector>

class b2World;
struct b2Body;

namespace engine {

class Body;
class Collider;

class PhysicsWorld final {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// One fixed step: push moved transforms, step, pull body positions, dispatch contacts.
    void Step(float seconds);
    /// The Box2D world. Owned here.
    b2World& World() { return *world; }

    /// Re-attaches the colliders of an object subtree (after a re-parent or a body change).
    void ReattachColliders(class GameObject& root);

    /// Lets every collider whose fixture sits on `body` go (before the body is destroyed).
    void DetachCollidersOf(b2Body* body);

    void Register(Body& b);
    void Unregister(Body& b);
    void Register(Collider& c);
    void Unregister(Collider& c);

    /// Called from the contact listener during a step.
    void QueueContact(Collider* a, Collider* b);

private:
    void PushTransforms();
    void PullTransforms();
    void DispatchContacts();
    std::unique_ptr<b2World> world;
    class Listener;
    std::unique_ptr<Listener> listener;
    std::vector<Body*> bodies;
    std::vector<Collider*> colliders;
    struct Pending {
        Handle<Collider> a;
        Handle<Collider> b;
    };
    std::vector<Pending> pending;
};

} // namespace engine
