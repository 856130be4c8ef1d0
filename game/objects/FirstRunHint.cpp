/*
 * Picks one lesson step per frame from the character's position, its stack and the deposit button,
 * and passes it to Show, which switches the rows and the panel. OnStart decides whether to watch
 * at all; the first deposit clears that flag, and later updates return at once.
 */
#include "game/objects/FirstRunHint.hpp"

#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"

#include <cmath>

namespace game {

void FirstRunHint::OnStart() {
    const GameManager* gm = GameManager::Instance();
    watching = gm != nullptr && gm->FirstTime();
    Show(watching ? Step::Move : Step::None);
}

void FirstRunHint::OnUpdate() {
    if (!watching) {
        return;
    }
    if (const ChestButton* chest = ChestButton::Instance();
        chest != nullptr && (chest->MovingToChest || chest->MovedObjects > 0)) {
        watching = false; // the first deposit: the lesson is learnt
        Show(Step::None);
        return;
    }
    const CharacterController* me = CharacterController::Instance();
    if (me == nullptr) {
        return;
    }
    const float x = me->Object().GetTransform().Position().x;
    // The start is taken in the first update that finds a character, since OnStart does not look
    // for one.
    if (!placed) {
        placed = true;
        startX = x;
    }
    // Both flags latch, so walking back or emptying the stack never brings an earlier step back.
    // From a start at 2.0, with MoveDistance 0.25, reaching 1.75 or 2.25 counts.
    moved = moved || std::abs(x - startX) >= MoveDistance;
    caught = caught || me->GetTotalObjects() > 0;
    // A full stack matters most, even to a player who has not walked yet: nothing more can be caught.
    const bool full = me->GetTotalObjects() >= me->GetLiftCapacity();
    const engine::Button* deposit = DepositButton.Get();
    if (full) {
        Show(deposit != nullptr && deposit->interactable ? Step::PutIn : Step::ToChest);
    } else {
        Show(!moved ? Step::Move : !caught ? Step::Catch : Step::None);
    }
    if (shown == Step::ToChest) {
        const bool left = ChestX < x;
        if (engine::GameObject* arrow = TowardsLeft.Get()) {
            arrow->SetActive(left);
        }
        if (engine::GameObject* arrow = TowardsRight.Get()) {
            arrow->SetActive(!left);
        }
    }
}

void FirstRunHint::Show(Step step) {
    shown = step;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (engine::GameObject* row = Rows[i].Get()) {
            // None is 0, so Move (1) lights row 0, PutIn (4) lights row 3, and None matches no
            // row.
            row->SetActive(static_cast<std::size_t>(step) == i + 1);
        }
    }
    if (engine::GameObject* panel = Panel.Get()) {
        panel->SetActive(step != Step::None);
    }
}

bool FirstRunHint::Showing() const {
    const engine::GameObject* panel = Panel.Get();
    return panel != nullptr && panel->ActiveSelf();
}

} // namespace game
