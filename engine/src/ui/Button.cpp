#include "engine/ui/Button.hpp"

#include "core/SafeCall.hpp"

namespace engine {

void Button::Click() {
    if (!interactable || !IsActive()) {
        return;
    }
    // A handler may destroy the button or load a scene; copy the list first.
    const auto handlers = clickHandlers;
    for (const auto& h : handlers) {
        SafeCall("button handler", h);
    }
}

} // namespace engine
