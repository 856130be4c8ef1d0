#include "common/ModalLayer.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/ui/UiElement.hpp"

namespace sdk::common {

namespace {
bool AnotherOpen(const ModalLayer* except) {
    for (const auto& root : engine::Engine::Current().Scenes().Persistent().Roots()) {
        if (root->IsDestroyed()) {
            continue;
        }
        if (const auto* layer = root->GetComponent<ModalLayer>();
            layer != nullptr && layer != except && !layer->Closed()) {
            return true;
        }
    }
    return false;
}
} // namespace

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
    Release();
    engine::GameObject::Destroy(&Object());
}

void ModalLayer::Release() {
    closed = true;
    if (engine::Engine::HasCurrent() && !AnotherOpen(this)) {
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
