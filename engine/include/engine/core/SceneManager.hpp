#pragma once
// Scenes by name: builders, loading (at once or asynchronously) and the persistent scene.

#include "engine/core/Scene.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

/// The progress of an asynchronous scene load.
class AsyncOperation {
public:
    /// True once this operation's own scene has replaced the old one.
    bool IsDone() const { return done; }
    /// True when a newer load was asked for before this one was carried out: this one will never be done.
    bool IsSuperseded() const { return superseded; }
    /// True when no scene is registered under the name asked for: the old scenes stay and this one will
    /// never be done.
    bool IsFailed() const { return failed; }

private:
    friend class SceneManager;
    bool done = false;
    bool superseded = false;
    bool failed = false;
};

/// Scenes by name. Owned by the Engine; main thread only.
class SceneManager final {
public:
    /// Fills a fresh scene with its objects (what an editor would hold).
    using Builder = std::function<void(Scene&)>;

    /// Starts with the persistent scene only.
    SceneManager();
    /// Calls Shutdown.
    ~SceneManager();

    /// Registers the builder of a scene name (a later registration replaces an earlier one).
    void Register(const std::string& name, Builder builder);
    /// True when a builder is registered under the name.
    bool Has(const std::string& name) const;

    /// Builds the first scene at once and makes it live (start-up only); an unknown name writes one line
    /// to stderr and opens nothing.
    void OpenFirst(const std::string& name);
    /// Replaces every loaded scene but the persistent one at the next frame boundary. Of several loads
    /// asked for before that boundary only the last one is carried out.
    void LoadScene(const std::string& name);
    /// Like LoadScene; the operation reports when its scene has replaced the old one, or that a newer
    /// load took its place before it was carried out. Shared: the caller may keep it as long as it likes.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);

    /// The scene whose objects live until the program ends (until the engine goes).
    Scene& Persistent() { return *persistent; }
    /// The loaded scene that new objects go into (null before the first load). Valid until the next swap.
    Scene* Active() const { return active.get(); }
    /// Loaded scenes, persistent first; the pointers are valid until the next swap (frame phase 5).
    std::vector<Scene*> Loaded() const;
    /// Moves a top-level object (or the top-level ancestor of one) into the persistent scene.
    void KeepAcrossLoads(GameObject& object);

    /// Frame phase 5: performs a pending swap. Answers true when a scene was swapped.
    bool ApplyPending();
    /// Called by a swap once the old scene is gone and before the new one is built (the engine
    /// starts the physics world over here).
    std::function<void()> betweenScenes;
    /// Destroys every scene (program end).
    void Shutdown();

private:
    std::map<std::string, Builder> builders;
    std::unique_ptr<Scene> persistent;
    std::unique_ptr<Scene> active;
    std::string pendingName;
    bool pending = false;
    std::shared_ptr<AsyncOperation> pendingOp; // of the pending load, if it was asked for asynchronously
    std::unique_ptr<Scene> Build(const std::string& name);
};

} // namespace engine
