#pragma once
// Scene objects: a name, a tag, an active flag, a transform, components and children.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Transform.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Scene;

/// A scene object. Owned by its scene (top level) or its parent; observe it through Handle<GameObject>.
class GameObject final {
public:
    /// Makes a detached object (not in any scene yet). Use Scene::Add, CreateChild or Instantiate.
    explicit GameObject(std::string name = "GameObject");
    /// Frees the children it owns, then its components; no hooks run here (destruction ran them).
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name; ///< Object name; game code tests parts of it with "contains".
    std::string tag;  ///< Tag, compared for exact equality.

    /// Exact tag comparison.
    bool CompareTag(std::string_view t) const { return tag == t; }
    /// True when the object's name contains `part`.
    bool NameContains(std::string_view part) const { return name.find(part) != std::string::npos; }

    /// The object's transform; owned by the object, valid as long as it is.
    Transform& GetTransform() { return transform; }
    /// The object's transform, read only.
    const Transform& GetTransform() const { return transform; }

    /// The object's own active flag.
    bool ActiveSelf() const { return activeSelf; }
    /// True when this object and all its parents are active.
    bool ActiveInHierarchy() const;
    /// Grows whenever an object may have become active or inactive in its hierarchy (SetActive, a
    /// new parent): while it stays the same, what was found active is still active.
    static uint64_t HierarchyChanges() { return hierarchyChanges; }
    /// Counts one such change; Transform calls it when it takes a new parent.
    static void NoteHierarchyChange() { ++hierarchyChanges; }
    /// Sets the own flag; deactivating stops every routine of the subtree's components.
    void SetActive(bool active);

    /// Adds a component owned by the object; on a live object its OnCreated runs at once. The reference
    /// stays valid until the component or the object is destroyed (keep a Handle across frames).
    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// The first component of type T that is not destroyed, or null. Not owned by the caller.
    template <class T> T* GetComponent() const {
        for (const auto& c : components) {
            if (!c->IsDestroyed()) {
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    return t;
                }
            }
        }
        return nullptr;
    }
    /// The first component of type T on this object or below it (depth first), or null.
    template <class T> T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) {
            return t;
        }
        for (const Transform* child : transform.Children()) {
            if (auto* t = child->Object().GetComponentInChildren<T>()) {
                return t;
            }
        }
        return nullptr;
    }
    /// Every component in the order added, including destroyed ones not yet freed (check IsDestroyed).
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    /// Creates a child object owned by this one (live at once when this object is live).
    GameObject& CreateChild(std::string childName);
    /// Finds a direct child by exact name, else null.
    GameObject* FindChild(std::string_view childName) const;
    /// This object, else the first descendant named exactly `objectName` (depth first, children in
    /// order, whether active or not), else null.
    GameObject* FindInSubtree(std::string_view objectName) const;

    /// The scene that holds the object's top-level ancestor, or null while detached.
    Scene* GetScene() const;
    /// True once the object has been placed in a scene and its created hooks ran.
    bool IsLive() const { return live; }
    /// True once Destroy has been called on the object (it goes at the end of the update phase).
    bool IsDestroyed() const { return destroyed; }

    /// The life token observed by Handle<GameObject>; it ends when the object is freed in phase 5.
    const LifeToken& Life() const { return life; }

    /// Marks the object (and its subtree) for destruction at the end of this frame's update
    /// phase; with a delay, after that many seconds of game time. Null or already destroyed: no effect.
    static void Destroy(GameObject* object, double delaySeconds = 0.0);
    /// Destroys a component now: its routines stop, OnDestroyed runs, its handles read empty, physics
    /// lets go; its memory is freed at the end of the update phase. Null: no effect.
    static void Destroy(Component* component);

private:
    friend class Scene;
    friend class Transform;
    friend class Engine;
    friend class SceneManager;
    friend GameObject& Instantiate(const std::function<std::unique_ptr<GameObject>()>&, Vec3, Transform*);
    void Attach(std::unique_ptr<Component> c);
    void MakeLive(); // runs created hooks of the active subtree
    void OnHierarchyActiveChanged(bool nowActive);
    // The one way a component ends: its routines stop, it is flagged, its destroyed hook runs (if it
    // was created) and its handles read as empty.
    static void EndComponent(Component& component);
    void MarkDestroyed();
    std::unique_ptr<GameObject> TakeChild(GameObject* child);
    void FreeDestroyedComponents();

    Transform transform;
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<GameObject>> ownedChildren;
    Scene* scene = nullptr; // set on top-level objects only
    LifeToken life;
    bool activeSelf = true;
    static inline uint64_t hierarchyChanges = 0;
    bool live = false;
    bool destroyed = false;
};

} // namespace engine
