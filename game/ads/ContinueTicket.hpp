#pragma once
// The run a rewarded advertisement was shown for. The reward arrives later, through an ad
// network's callback; by then the player may have started a new run or gone to the menu, or the
// callback may come late. The ticket pays the life only while that same run is still over.

#include "engine/core/Handle.hpp"

#include <cstdint>

namespace game {

class CharacterController;

class ContinueTicket final {
public:
    /// A ticket for the run on screen now (taken when the advertisement is shown).
    static ContinueTicket ForCurrentRun();

    /// True while the game is over, the character that lost is still the live one, and no new run
    /// has started since the ticket was taken.
    bool StillOver() const;
    /// One life back and play goes on (Reward1Life, then Resume), only while StillOver(); answers
    /// whether it paid. A ticket pays once.
    bool Pay();

private:
    engine::Handle<CharacterController> character;
    int32_t shownInRun = 0; // RewardedImpressionsShown when the ticket was taken; a new run resets it
    bool paid = false;
};

} // namespace game
