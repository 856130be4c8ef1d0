#include "game/flow/PauseControl.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "game/ObjectNames.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>

namespace game {

void PauseControl::PauseGame() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr || gm->GameState() != GameManager::INGAME) {
        return; // nothing to pause in the menu or once the run is over
    }
    gm->Pause();
    if (engine::GameObject* panel = PausePanel.Get()) {
        panel->SetActive(true);
    }
}

void PauseControl::ResumeGame() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr || gm->GameState() != GameManager::PAUSE) {
        return;
    }
    if (engine::GameObject* panel = PausePanel.Get()) {
        panel->SetActive(false);
    }
    gm->Resume();
}

void PauseControl::OnStart() {
    TakeBindings();
}

void PauseControl::TakeBindings() {
    const KeyBindings bindings = Settings::Bindings();
    const std::pair<const char*, BoundAction> controls[] = {{ui::MoveLeftButton, BoundAction::Left},
                                                            {ui::MoveRightButton, BoundAction::Right},
                                                            {ui::DepositButton, BoundAction::Deposit}};
    for (const auto& [name, action] : controls) {
        if (engine::GameObject* control = Object().FindChild(name)) {
            if (auto* shortcut = control->GetComponent<engine::KeyShortcut>()) {
                shortcut->keys = Settings::KeysFor(action, bindings);
            }
        }
    }
    pauseKeys = Settings::KeysFor(BoundAction::Pause, bindings);
}

void PauseControl::OnUpdate() {
    engine::Input& input = GetInput();
    const bool escape =
        std::any_of(pauseKeys.begin(), pauseKeys.end(), [&](engine::Key k) { return input.WasPressed(k); });
    const GameManager* gm = GameManager::Instance();
    if (gm == nullptr) {
        return;
    }
    const bool paused = gm->GameState() == GameManager::PAUSE;
    if (!paused && (escape || input.FocusLostThisFrame())) {
        if (engine::GameObject* b = PauseButton.Get();
            b != nullptr && gm->GameState() == GameManager::INGAME) {
            input.ClickControl(*b);
        }
    }
    // Escape resumes only while the pause panel is on top: on the settings over it, it closes the
    // settings, whose Close button takes it before this frame's updates, so the panel that covered
    // Resume in the last frame still counts as covering it.
    engine::GameObject* resume = ResumeButton.Get();
    const bool reachable = resume != nullptr && engine::Input::Reachable(*resume);
    if (paused && escape && reachable && !resumeCovered) {
        input.ClickControl(*resume);
    }
    resumeCovered = paused && !reachable;
}

} // namespace game
