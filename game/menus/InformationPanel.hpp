#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

#include <string>

namespace engine {
class Label;
} // namespace engine

namespace game {

/// The information overlay: one line of text for the player until it is closed. One per scene that uses
/// it; it does not survive scene loads. It owns none of the objects it is wired to.
class InformationPanel final : public engine::Component {
public:
    /// The live overlay of the loaded scenes, or null (cached; found again after a scene load).
    static InformationPanel* Instance();
    /// Replaces the cached overlay.
    static void SetInstance(InformationPanel* panel);

    engine::Handle<engine::Label> InfoText;       ///< the message
    engine::Handle<engine::GameObject> InfoPanel; ///< the overlay itself, with the message and a close button

    /// Replaces the message (showing does not change it, so set it first).
    void SetText(const std::string& text);
    /// Shows the overlay.
    void Show();
    /// Close button: hides the overlay.
    void Hide();
};

} // namespace game
