#pragma once
// The level's pause button and pause panel, and the keys and focus loss that press them.
// Escape and a lost window focus act on the same buttons a finger uses.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

namespace game {

class PauseControl final : public engine::Component {
public:
    engine::Handle<engine::GameObject> PauseButton;  ///< shows the pause panel
    engine::Handle<engine::GameObject> ResumeButton; ///< inside the pause panel
    engine::Handle<engine::GameObject> PausePanel;   ///< shown while paused

    /// Pause button handler: pauses a run in play and shows the panel.
    void PauseGame();
    /// Resume button handler: hides the panel and plays on.
    void ResumeGame();

    void OnUpdate() override;
};

} // namespace game
