/*
 * Turns a press into a routine that moves the character until the release. The pointer events only
 * set a flag and start the routine; the routine reads the flag once per frame and does its own
 * clean-up.
 */
#include "game/character/LongClick.hpp"

#include "game/character/CharacterController.hpp"
#include "game/objects/ChestButton.hpp"

namespace game {

void LongClick::OnPointerDown() {
    const bool wasRunning = moveRoutine.Running();
    pointerDown = true;
    // A press that comes before the routine saw the release keeps the same routine going.
    if (wasRunning) {
        return;
    }
    moveRoutine = StartRoutine(MoveCharacter());
}

void LongClick::OnPointerUp() {
    pointerDown = false;
}

engine::Routine LongClick::MoveCharacter() {
    while (pointerDown) {
        const ChestButton* chest = ChestButton::Instance();
        const bool depositFlying = chest != nullptr && chest->MovingObjects();
        // The loop keeps turning during a deposit, so a button still held moves the character
        // again afterwards without a new press.
        if (!depositFlying) {
            if (CharacterController* character = CharacterController::Instance()) {
                if (moveLeft) {
                    character->MoveLeft();
                } else {
                    character->MoveRight();
                }
            }
        }
        co_await engine::EndOfFrame();
    }
    ResetRoutine();
}

void LongClick::ResetRoutine() {
    StopRoutine(moveRoutine);
    moveRoutine.Reset();
    CharacterController* character = CharacterController::Instance();
    // Move steps clear Blink, so a hold without any step leaves it set and no second loop joins
    // the running one.
    if (character != nullptr && !character->GetBlink() && !character->HasObjects()) {
        StartRoutine(character->BlinkAnimation());
    }
}

} // namespace game
