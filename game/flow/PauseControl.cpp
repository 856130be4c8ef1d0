#include "game/flow/PauseControl.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "game/flow/GameManager.hpp"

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

void PauseControl::OnUpdate() {
    engine::Input& input = GetInput();
    const bool escape = input.WasPressed(engine::Key::Escape) || input.WasPressed(engine::Key::P);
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
    } else if (paused && escape) {
        if (engine::GameObject* b = ResumeButton.Get()) {
            input.ClickControl(*b);
        }
    }
}

} // namespace game
