/*
 * Keeps a persistent scene beside at most one active scene and swaps the active one on request.
 * Loads are only noted when asked for; ApplyPending carries them out at the end of the engine's
 * destruction step, when no update is walking the objects.
 */
#include "engine/core/SceneManager.hpp"

#include "core/SafeCall.hpp"

#include <cstdio>

namespace engine {

SceneManager::SceneManager() : persistent(std::make_unique<Scene>("Persistent")) {
    persistent->live = true;
}

SceneManager::~SceneManager() {
    Shutdown();
}

void SceneManager::Register(const std::string& name, Builder builder) {
    builders[name] = std::move(builder);
}

bool SceneManager::Has(const std::string& name) const {
    return builders.count(name) != 0;
}

std::unique_ptr<Scene> SceneManager::Build(const std::string& name) {
    auto scene = std::make_unique<Scene>(name);
    auto it = builders.find(name);
    if (it == builders.end()) {
        std::fprintf(stderr, "cratefall: no scene named \"%s\"\n", name.c_str());
        return nullptr;
    }
    // A builder that throws still leaves a scene, holding whatever it had added by then.
    SafeCall("scene builder", [&] { it->second(*scene); });
    return scene;
}

// Swaps at once instead of waiting for ApplyPending, and leaves the open scene alone if the name
// is unknown.
void SceneManager::OpenFirst(const std::string& name) {
    auto scene = Build(name);
    if (!scene) {
        return;
    }
    if (active) {
        active->DestroyAll();
    }
    active = std::move(scene);
    active->MakeLive();
}

void SceneManager::LoadScene(const std::string& name) {
    // A newer request replaces one not yet carried out; that one's operation must never read done.
    if (pendingOp) {
        pendingOp->superseded = true;
        pendingOp.reset();
    }
    pendingName = name;
    pending = true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    // Goes first because it drops the previous request's operation. After loads of A and then B in
    // one frame, A's operation reads superseded and only B is built.
    LoadScene(name);
    pendingOp = std::make_shared<AsyncOperation>();
    return pendingOp;
}

std::vector<Scene*> SceneManager::Loaded() const {
    std::vector<Scene*> out{persistent.get()};
    if (active) {
        out.push_back(active.get());
    }
    return out;
}

// Moves the whole tree the object belongs to, since scenes hold roots only.
void SceneManager::KeepAcrossLoads(GameObject& object) {
    GameObject* root = &object;
    while (root->GetTransform().Parent() != nullptr) {
        root = &root->GetTransform().Parent()->Object();
    }
    Scene* home = root->GetScene();
    if (home == nullptr || home == persistent.get()) {
        return;
    }
    // Bypasses Add, which would call MakeLive on the object. Take clears its scene, so that is set
    // afterwards.
    persistent->roots.push_back(home->Take(root));
    root->scene = persistent.get();
}

bool SceneManager::ApplyPending() {
    if (!pending) {
        return false;
    }
    // Cleared before any hook runs, so a load requested during the swap stays pending for the next
    // call. The name is copied for the same reason.
    pending = false;
    const std::string name = pendingName;
    // Taken now: a created hook of the new scene may already ask for the next load.
    const std::shared_ptr<AsyncOperation> op = std::move(pendingOp);
    pendingOp.reset();
    // The old scene goes first, so that singletons found while the new one is created are new ones.
    if (!Has(name)) {
        std::fprintf(stderr, "cratefall: cannot load unknown scene \"%s\"\n", name.c_str());
        if (op) {
            // An unknown name fails here, before the old scene is touched, so that scene stays
            // open.
            op->failed = true;
        }
        return true;
    }
    if (active) {
        active->DestroyAll();
        active.reset();
    }
    if (betweenScenes) {
        SafeCall("scene swap", betweenScenes);
    }
    active = Build(name);
    active->MakeLive();
    if (op) {
        // Reads done only after the new scene's created hooks have run.
        op->done = true;
    }
    return true;
}

// Runs from the engine's destructor and again from this class's own; the second call finds nothing
// left to destroy.
void SceneManager::Shutdown() {
    if (active) {
        active->DestroyAll();
        active.reset();
    }
    if (persistent) {
        persistent->DestroyAll();
    }
}

} // namespace engine
