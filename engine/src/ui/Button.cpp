/*
 * Runs a button's click handlers, and lists the buttons in the loaded scenes with their sizes in
 * window pixels.
 */
#include "engine/ui/Button.hpp"

#include "core/SafeCall.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/ui/UiElement.hpp"

namespace engine {

void Button::Click() {
    if (!interactable || !IsActive()) {
        return;
    }
    // A handler may destroy the button or load a scene; copy the list first.
    const auto handlers = clickHandlers;
    // Walks the local copy and touches no member, so the loop stays valid even if a handler
    // destroys this button.
    for (const auto& h : handlers) {
        SafeCall("button handler", h);
    }
}

std::vector<ButtonSize> PressableButtons(int windowW, int windowH) {
    std::vector<ButtonSize> found;
    Engine& e = Engine::Current();
    // CanvasRect gives canvas units; this factor turns them into pixels of the given window.
    const float k = CanvasMetrics::Scale(windowW, windowH);
    std::vector<const GameObject*> open;
    for (Scene* s : e.Scenes().Loaded()) {
        for (const auto& root : s->Roots()) {
            open.push_back(root.get());
        }
    }
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        // Children are queued before the object itself is tested, so buttons below plain objects
        // are found too.
        for (const Transform* child : o->GetTransform().Children()) {
            open.push_back(&child->Object());
        }
        const auto* ui = o->GetComponent<UiElement>();
        if (ui != nullptr && o->GetComponent<Button>() != nullptr && ui->raycastTarget) {
            // The entry holds a plain pointer, good only while the object lives.
            found.push_back({o, ui->CanvasRect().size * k});
        }
    }
    return found;
}

} // namespace engine
