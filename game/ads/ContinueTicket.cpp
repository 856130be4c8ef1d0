#include "game/ads/ContinueTicket.hpp"

#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/replay/ReplayDesk.hpp"

namespace game {

ContinueTicket ContinueTicket::ForCurrentRun() {
    ContinueTicket ticket;
    ticket.character = CharacterController::Instance();
    if (const GameManager* gm = GameManager::Instance()) {
        ticket.shownInRun = gm->RewardedImpressionsShown;
    }
    ReplayDesk::NoteRewardedShown(); // a ticket is taken exactly when a rewarded ad is shown
    return ticket;
}

bool ContinueTicket::StillOver() const {
    const GameManager* gm = GameManager::Instance();
    CharacterController* lost = character.Get();
    return !paid && gm != nullptr && gm->GameState() == GameManager::GAMEOVER && lost != nullptr &&
           !lost->IsDestroyed() && lost == CharacterController::Instance() &&
           gm->RewardedImpressionsShown >= shownInRun && shownInRun > 0;
}

bool ContinueTicket::Pay() {
    if (!StillOver()) {
        return false;
    }
    paid = true;
    ReplayDesk::NoteRewardPaid();
    character.Get()->Reward1Life();
    if (GameManager* gm = GameManager::Instance()) {
        gm->Resume();
    }
    return true;
}

} // namespace game
