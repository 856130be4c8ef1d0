#pragma once
// The base class of everything attached to a scene object.
//
// Contract for subclasses (all hooks run on the main thread):
// - OnCreated: once, when the object is instantiated or its scene is built, if it is active
//   in the hierarchy then; otherwise the first time it becomes active.
// - OnStart: once, before the component's first OnUpdate.
// - OnUpdate: once per frame while active, in frame phase 3. Use Time::DeltaTime() (game time).
// - OnTriggerBegin: a trigger contact of this object's collider began; dispatched after the
//   physics step in which it began.
// - OnPointerDown / OnPointerUp: a pointer was pressed on / released from this object's UI control.
// - OnDestroyed: the component or its object is being destroyed.
// An exception escaping a hook ends that call only; the engine writes one line to stderr.

#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

namespace engine {

class GameObject;
class Collider;
class Input;
class SceneManager;
class Transform;

/// Base of every component. Owned by its GameObject (made with AddComponent); observed through Handle<T>.
class Component {
public:
    Component() = default;
    /// Runs when the object frees it (end of the update phase), after OnDestroyed.
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// Once: when its object goes live while active in the hierarchy, else when it first becomes active.
    virtual void OnCreated() {}
    /// Once, in frame phase 3 before the component's first OnUpdate.
    virtual void OnStart() {}
    /// Every frame while active, in frame phase 3; Time::DeltaTime() is this frame's game seconds.
    virtual void OnUpdate() {}
    /// A trigger contact with `other` began in the last fixed step; `other` is valid for this call only.
    virtual void OnTriggerBegin(Collider& /*other*/) {}
    /// A pointer (or a key, or PressControl) pressed this object's UI control, in frame phase 1.
    virtual void OnPointerDown() {}
    /// The pointer that pressed this object's control let go of it, in frame phase 1.
    virtual void OnPointerUp() {}
    /// The component or its object is being destroyed (only if OnCreated ran); its routines are stopped.
    virtual void OnDestroyed() {}
    /// The object became active in the hierarchy again (after OnCreated has run once).
    virtual void OnActivated() {}
    /// The object became inactive in the hierarchy; its routines have been stopped.
    virtual void OnDeactivated() {}

    /// The scene object this component is attached to; it owns the component and outlives it.
    GameObject& Object() const { return *owner; }
    /// Shorthand for Object().GetTransform().
    Transform& GetTransform() const;
    /// True while the object is active in the hierarchy and the component is not destroyed.
    bool IsActive() const;

    /// Starts a routine on this component; its first step runs inside this call. The routine ends with the
    /// component (deactivated or destroyed); the handle observes it weakly.
    RoutineHandle StartRoutine(Routine routine);
    /// Stops one routine of this component (an empty handle is ignored).
    void StopRoutine(RoutineHandle& handle);
    /// Stops every routine running on this component.
    void StopAllRoutines();

    /// The life token observed by Handle<T>; it ends when the component is destroyed.
    const LifeToken& Life() const { return life; }
    /// True once Destroy has been called on the component or its object.
    bool IsDestroyed() const { return destroyed; }

    /// Moves this component's object (with its children) into the persistent scene, where it lives
    /// until the program ends.
    void KeepAcrossLoads();

protected:
    /// The running engine's scenes: loading by name, the active and the persistent scene.
    static SceneManager& Scenes();
    /// The running engine's pointer and key input.
    static Input& GetInput();

private:
    friend class GameObject;
    friend class Engine;
    GameObject* owner = nullptr;
    LifeToken life;
    bool created = false;
    bool started = false;
    bool destroyed = false;
};

} // namespace engine
