/*
 * Owns the root objects of one scene. Roots added before MakeLive wait for it, while later ones go
 * live as they are added.
 */
#include "engine/core/Scene.hpp"

#include <vector>

namespace engine {

Scene::~Scene() {
    DestroyAll();
}

GameObject& Scene::CreateObject(std::string objectName) {
    return Add(std::make_unique<GameObject>(std::move(objectName)));
}

GameObject& Scene::Add(std::unique_ptr<GameObject> object) {
    GameObject& ref = *object;
    object->scene = this;
    roots.push_back(std::move(object));
    if (live) {
        ref.MakeLive();
    }
    return ref;
}

GameObject* Scene::Find(std::string_view objectName) const {
    for (const auto& r : roots) {
        if (r->name == objectName && !r->IsDestroyed()) {
            return r.get();
        }
    }
    return nullptr;
}

// Hands ownership to the caller without marking the object destroyed; null if it is not a root
// here.
std::unique_ptr<GameObject> Scene::Take(GameObject* root) {
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        if (it->get() == root) {
            std::unique_ptr<GameObject> out = std::move(*it);
            roots.erase(it);
            out->scene = nullptr;
            return out;
        }
    }
    return nullptr;
}

void Scene::MakeLive() {
    // Set before the walk, so that roots added by a created hook go live in Add; the snapshot does
    // not hold them.
    live = true;
    // A created hook may move its object to the persistent scene or add new roots: walk a copy.
    std::vector<Handle<GameObject>> snapshot;
    snapshot.reserve(roots.size());
    for (const auto& r : roots) {
        snapshot.emplace_back(r.get());
    }
    for (auto& h : snapshot) {
        if (GameObject* o = h.Get()) {
            o->MakeLive();
        }
    }
}

void Scene::DestroyAll() {
    // The size is read anew each round, so roots added while others are being marked are reached
    // too. None is freed until all are marked.
    for (size_t i = 0; i < roots.size(); ++i) {
        if (roots[i]->Life().Alive()) {
            roots[i]->MarkDestroyed();
        }
    }
    roots.clear();
}

} // namespace engine
