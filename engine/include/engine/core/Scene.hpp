#pragma once
// A scene: the top-level objects built by one scene builder.

#include "engine/core/GameObject.hpp"

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// One loaded scene. Owned by the SceneManager; it owns its top-level objects.
class Scene final {
public:
    /// An empty, not yet live scene; the SceneManager makes them.
    explicit Scene(std::string name) : name(std::move(name)) {}
    /// Destroys every object still in the scene, running their OnDestroyed hooks.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The name the scene was loaded by.
    const std::string& Name() const { return name; }
    /// Creates a top-level object owned by this scene (live at once if the scene is live).
    GameObject& CreateObject(std::string objectName);
    /// Takes ownership of a detached object tree and places it at the top level (live at once if the
    /// scene is live); the reference stays valid until the object is destroyed.
    GameObject& Add(std::unique_ptr<GameObject> object);
    /// Top-level objects, in order.
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots; }
    /// True once built and made live.
    bool IsLive() const { return live; }

    /// Finds a top-level object by exact name, else null.
    GameObject* Find(std::string_view objectName) const;

private:
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    friend class Engine;
    std::unique_ptr<GameObject> Take(GameObject* root);
    void MakeLive();
    void DestroyAll();

    std::string name;
    std::vector<std::unique_ptr<GameObject>> roots;
    bool live = false;
};

} // namespace engine
