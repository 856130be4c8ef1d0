/*
 * Keeps a tree of objects in which each one owns its components and children, and calls the
 * components' lifecycle hooks as objects go live, switch on or off and end. Hooks wait until an
 * object is live and active through all its parents; the created flag makes OnCreated run once.
 * Destruction has two stages: hooks run and flags are set first, and memory is released later from
 * Engine::ProcessDestruction. Children are listed twice, in the transform for walking and in
 * ownedChildren for ownership, and both lists must change together.
 */
#include "engine/core/GameObject.hpp"

#include "core/SafeCall.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/Scene.hpp"

#include <algorithm>

namespace engine {

GameObject::GameObject(std::string name) : name(std::move(name)), transform(*this) {}

GameObject::~GameObject() {
    life.End();
    // Children first, then components (which may still look at their object while they go).
    ownedChildren.clear();
    components.clear();
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = &transform; t != nullptr; t = t->Parent()) {
        if (!t->Object().activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf) {
        return;
    }
    // Compares the state through all parents before and after. Under an inactive parent the flag
    // changes but nothing becomes active, so no hooks run.
    const bool was = ActiveInHierarchy();
    activeSelf = active;
    NoteHierarchyChange();
    const bool now = ActiveInHierarchy();
    if (was != now && live) {
        OnHierarchyActiveChanged(now);
    }
}

// A component that first becomes active here gets OnCreated, not OnActivated. The loops go by
// index because a hook may attach components or create children, which can reallocate the vectors.
void GameObject::OnHierarchyActiveChanged(bool nowActive) {
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->destroyed) {
            continue;
        }
        if (nowActive) {
            if (!c->created) {
                c->created = true;
                SafeCall("created", [&] { c->OnCreated(); });
            } else {
                SafeCall("activated", [&] { c->OnActivated(); });
            }
        } else {
            c->StopAllRoutines();
            SafeCall("deactivated", [&] { c->OnDeactivated(); });
        }
    }
    for (size_t i = 0; i < transform.children.size(); ++i) {
        GameObject& child = transform.children[i]->owner;
        // A child switched off by its own flag was inactive before and stays so, along with
        // everything below it.
        if (child.activeSelf) {
            child.OnHierarchyActiveChanged(nowActive);
        }
    }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner = this;
    Component* raw = c.get();
    components.push_back(std::move(c));
    // Otherwise OnCreated waits for MakeLive or for the first activation.
    if (live && ActiveInHierarchy()) {
        raw->created = true;
        SafeCall("created", [&] { raw->OnCreated(); });
    }
}

void GameObject::MakeLive() {
    if (live) {
        return;
    }
    // Set before the hooks run, so a component attached from within one is created at once by
    // Attach. The loop then reaches it and skips it by its created flag.
    live = true;
    if (ActiveInHierarchy()) {
        for (size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i].get();
            if (!c->created && !c->destroyed) {
                c->created = true;
                SafeCall("created", [&] { c->OnCreated(); });
            }
        }
    }
    for (size_t i = 0; i < transform.children.size(); ++i) {
        transform.children[i]->owner.MakeLive();
    }
}

GameObject& GameObject::CreateChild(std::string childName) {
    auto child = std::make_unique<GameObject>(std::move(childName));
    GameObject& ref = *child;
    // The parent link comes before MakeLive, which looks up through the parents to decide whether
    // hooks may run.
    child->transform.parent = &transform;
    transform.children.push_back(&child->transform);
    ownedChildren.push_back(std::move(child));
    if (live) {
        ref.MakeLive();
    }
    return ref;
}

GameObject* GameObject::FindChild(std::string_view childName) const {
    Transform* t = transform.Find(childName);
    return t != nullptr ? &t->Object() : nullptr;
}

GameObject* GameObject::FindInSubtree(std::string_view objectName) const {
    if (name == objectName) {
        return &transform.Object();
    }
    for (const Transform* child : transform.Children()) {
        if (GameObject* found = child->Object().FindInSubtree(objectName)) {
            return found;
        }
    }
    return nullptr;
}

// Only the root's scene pointer is read, so it is the one that counts for the whole tree.
Scene* GameObject::GetScene() const {
    const Transform* t = &transform;
    while (t->Parent() != nullptr) {
        t = t->Parent();
    }
    return t->Object().scene;
}

// With a delay the object stays undestroyed until its time comes; without one it is flagged at
// once and taken apart in the next ProcessDestruction.
void GameObject::Destroy(GameObject* object, double delaySeconds) {
    if (object == nullptr || object->destroyed || !Engine::HasCurrent()) {
        return;
    }
    Engine::Current().ScheduleDestroy(*object, delaySeconds);
}

void GameObject::Destroy(Component* component) {
    if (component == nullptr || component->destroyed) {
        return;
    }
    // The hook runs now, but the component stays in its owner's list until the queued free, so a
    // loop over that list can go on.
    EndComponent(*component);
    if (Engine::HasCurrent() && component->owner != nullptr) {
        Engine::Current().QueueComponentFree(*component->owner);
    }
}

void GameObject::EndComponent(Component& component) {
    component.StopAllRoutines();
    // Flagged before the hook, so a Destroy of the same component from inside OnDestroyed returns
    // early. A component that was never created gets no OnDestroyed.
    component.destroyed = true;
    if (component.created) {
        SafeCall("destroyed", [&] { component.OnDestroyed(); });
    }
    component.life.End();
}

void GameObject::MarkDestroyed() {
    // First flag the whole subtree, so that nothing in it is chosen as a new home while it goes.
    destroyed = true;
    for (Transform* c : transform.children) {
        c->owner.destroyed = true;
    }
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        // Already ended by Destroy; its hook must not run twice.
        if (c->destroyed) {
            continue;
        }
        EndComponent(*c);
    }
    for (size_t i = 0; i < transform.children.size(); ++i) {
        transform.children[i]->owner.MarkDestroyed();
    }
    life.End();
}

// Hands ownership to the caller, and dropping the result deletes the child and its subtree.
// Returns null if the object is not a child of this one.
std::unique_ptr<GameObject> GameObject::TakeChild(GameObject* child) {
    auto& kids = transform.children;
    kids.erase(std::remove(kids.begin(), kids.end(), &child->transform), kids.end());
    for (auto it = ownedChildren.begin(); it != ownedChildren.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<GameObject> out = std::move(*it);
            ownedChildren.erase(it);
            out->transform.parent = nullptr;
            return out;
        }
    }
    return nullptr;
}

void GameObject::FreeDestroyedComponents() {
    // Erasing moves later components down, so this must not run inside one of the index loops over
    // components.
    std::erase_if(components, [](const std::unique_ptr<Component>& c) { return c->destroyed; });
}

} // namespace engine
