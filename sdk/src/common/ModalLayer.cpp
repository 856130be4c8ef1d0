/*
 * Opens and closes full-screen layers in the persistent scene and ties the game's sound to them.
 * Open pauses the sound; Release resumes it once the scan of the scene's roots finds no other open
 * layer. Both Close and a plain destruction go through Release, and the closed flag keeps it to
 * one run per layer.
 */
#include "common/ModalLayer.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/ui/UiElement.hpp"

namespace sdk::common {

namespace {
ModalLayer* LayerUnder(const engine::Component& screen) {
    return screen.Object().GetComponent<ModalLayer>();
}
} // namespace

void ModalLayer::ForEachOpen(const std::function<void(engine::GameObject& root)>& visit) {
    for (const auto& root : engine::Engine::Current().Scenes().Persistent().Roots()) {
        // Roots marked as destroyed can still be listed, so they are passed over.
        if (root->IsDestroyed()) {
            continue;
        }
        if (const auto* layer = root->GetComponent<ModalLayer>(); layer != nullptr && !layer->Closed()) {
            visit(*root);
        }
    }
}

bool ModalLayer::IsOpen(const engine::Component& screen) {
    const ModalLayer* layer = LayerUnder(screen);
    return layer != nullptr && !layer->Closed() && !screen.Object().IsDestroyed();
}

bool ModalLayer::CloseUnder(engine::Component& screen) {
    if (!IsOpen(screen)) {
        return false;
    }
    LayerUnder(screen)->Close();
    return true;
}

ModalLayer& ModalLayer::Open(const char* name) {
    engine::Engine& engine = engine::Engine::Current();
    engine::GameObject& root = engine.Scenes().Persistent().CreateObject(name);
    auto& area = root.AddComponent<engine::UiElement>();
    area.stretch = true;
    area.order = TopmostOrder;
    area.blocksInput = true; // a press anywhere lands on the layer, never on the game
    auto& layer = root.AddComponent<ModalLayer>();
    engine.Audio().SetPaused(true);
    return layer;
}

void ModalLayer::Close() {
    if (closed) {
        return;
    }
    // Release comes before Destroy: it sets closed, so OnDestroyed does not release a second time.
    Release();
    engine::GameObject::Destroy(&Object());
}

void ModalLayer::Release() {
    // Set before the scan, which then no longer counts this layer. With two layers open, closing
    // one keeps the sound paused and closing the other resumes it.
    closed = true;
    // At program end the engine may already be gone, and with it the sound to resume.
    if (!engine::Engine::HasCurrent()) {
        return;
    }
    bool anotherOpen = false;
    ForEachOpen([this, &anotherOpen](engine::GameObject& root) {
        anotherOpen = anotherOpen || root.GetComponent<ModalLayer>() != this;
    });
    if (!anotherOpen) {
        engine::Engine::Current().Audio().SetPaused(false);
    }
}

void ModalLayer::OnDestroyed() {
    // Gone without a close (the program ends): let the sound go on all the same.
    if (!closed) {
        Release();
    }
}

} // namespace sdk::common
