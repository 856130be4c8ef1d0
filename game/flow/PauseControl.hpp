#pragma once
// The level's pause button and pause panel, and the keys and focus loss that press them.
// Escape, the bound pause key and a lost window focus act on the same buttons a finger uses.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/input/Input.hpp"

#include <vector>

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
    /// Hands the stored key bindings to the level's controls (under this component's object) and
    /// takes the pause keys from them: at the start and after the settings changed them.
    void TakeBindings();

    void OnStart() override;
    void OnUpdate() override;

private:
    std::vector<engine::Key> pauseKeys{engine::Key::Escape, engine::Key::P};
    bool resumeCovered = false; // in the last frame a panel (the settings) lay over Resume
};

} // namespace game
