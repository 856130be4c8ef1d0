#include "game/objects/FirstRunHint.hpp"

#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"

#include <cmath>

namespace game {

void FirstRunHint::OnStart() {
    const GameManager* gm = GameManager::Instance();
    watching = gm != nullptr && gm->FirstTime();
    if (engine::GameObject* panel = Panel.Get()) {
        panel->SetActive(watching);
    }
}

void FirstRunHint::OnUpdate() {
    if (!watching) {
        return;
    }
    const CharacterController* me = CharacterController::Instance();
    if (me == nullptr) {
        return;
    }
    const float x = me->Object().GetTransform().Position().x;
    if (!placed) {
        placed = true;
        startX = x;
    }
    moved = moved || std::abs(x - startX) >= MoveDistance;
    caught = caught || me->GetTotalObjects() > 0;
    if (moved && caught) {
        watching = false;
        if (engine::GameObject* panel = Panel.Get()) {
            panel->SetActive(false);
        }
    }
}

bool FirstRunHint::Showing() const {
    const engine::GameObject* panel = Panel.Get();
    return panel != nullptr && panel->ActiveSelf();
}

} // namespace game
