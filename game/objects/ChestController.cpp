/*
 * Turns the character's entry into a zone into a button state and two animator flags. Opening and
 * closing zones share this code and differ only in Enabler.
 */
#include "game/objects/ChestController.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/GameConstants.hpp"

namespace game {

void ChestController::OnTriggerBegin(engine::Collider& other) {
    if (!Enabler) {
        // The chest stays open while a deposit is still flying into it.
        const ChestButton* chest = ChestButton::Instance();
        if (chest != nullptr && chest->MovingObjects()) {
            return;
        }
    }
    if (other.Object().NameContains(names::Character)) {
        SetChestOpen(Enabler);
    }
}

void ChestController::SetChestOpen(bool open) const {
    if (engine::Button* button = ChestEnableButton.Get()) {
        button->interactable = open;
    }
    // The two flags are written as opposites each time, which clears whatever the other zone had
    // set.
    if (engine::Animator* animator = ChestAnimator.Get()) {
        animator->SetBool("Open", open);
        animator->SetBool("Close", !open);
    }
}

} // namespace game
