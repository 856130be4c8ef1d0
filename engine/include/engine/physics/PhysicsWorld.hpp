#pragma once
// The Box2D world: fixed steps, transform sync and trigger contacts dispatched after each step.

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <memory>
#include <vector>

class b2World;
struct b2Body;

namespace engine {

class Body;
class Collider;
class Transform;

/// Owned by the Engine; main thread only. Gravity is 9.81 world units/s^2 down.
class PhysicsWorld final {
public:
    /// A world with gravity (0, -9.81) and the engine's contact listener.
    PhysicsWorld();
    /// Destroys the b2World and every b2Body still in it.
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// How far game time has run into the next fixed step, 0..1 (set by the engine after its steps).
    float StepFraction() const { return stepFraction; }
    /// Where `t` is drawn this frame, in world units. Bodies are drawn between their positions at
    /// the start and the end of the last step (by the step fraction), so motion is smooth at any
    /// frame rate; everything riding on a body (children without a moving body of their own) is
    /// drawn with it. A transform moved by code since the last step (a teleport, a re-parent, a
    /// flight moved by hand) is drawn where it is. The logic always reads Transform::Position().
    Vec3 DrawPosition(const Transform& t) const;

private:
    // The engine steps the world; bodies, colliders and transforms keep it in step with the scene.
    friend class Engine;
    friend class Body;
    friend class Collider;
    friend class Transform;

    /// One fixed step of `seconds` game time: push moved transforms, step, pull body positions, dispatch
    /// contacts. The engine calls it with Time::FixedDeltaTime.
    void Step(float seconds);
    /// Between two scenes: a fresh Box2D world when no body is left in the old one. Box2D keeps the
    /// order of its bodies, its proxy tree and its free lists from one level to the next, and the
    /// solver follows that order; a level started in a fresh program (a replay played back) would
    /// otherwise start from another one than the level it was recorded in.
    void StartOver();
    /// Set by the engine after its fixed steps.
    void SetStepFraction(float fraction);
    /// The Box2D world. Owned here; valid as long as the engine is.
    b2World& World() { return *world; }
    /// Re-attaches the colliders of an object subtree (after a re-parent or a body change).
    void ReattachColliders(class GameObject& root);
    /// Lets every collider whose fixture sits on `body` go (before the body is destroyed).
    void DetachCollidersOf(b2Body* body);
    /// Lists a body for transform sync (Body does this itself); not owned.
    void Register(Body& b);
    /// Drops a body from the sync list.
    void Unregister(Body& b);
    /// Lists a collider for transform sync and re-attachment (Collider does this itself); not owned.
    void Register(Collider& c);
    /// Drops a collider from the list.
    void Unregister(Collider& c);

    /// Called from the contact listener during a step: keeps weak handles, dispatched after the step.
    void QueueContact(Collider* a, Collider* b);

    void PushTransforms();
    void PullTransforms();
    void MarkStepStart();
    void MarkStepEnd();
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
    float stepFraction = 0.0f;
};

} // namespace engine
