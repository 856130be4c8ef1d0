#pragma once
// How well the built-in player plays: how late it notices a drop, how far off it stands under one and
// how many catches and deposits it thinks ahead. Every skill still sees only what is on screen.

#include <cstddef>
#include <optional>
#include <string_view>

namespace game {

struct AutoSkill {
    const char* name = "average";
    double reactionSeconds = 0.0; ///< a drop is noticed only after it has been in sight this long
    float aimError = 0.0f;        ///< stands up to this far (world units) beside where it means to
    int planSteps = 5;            ///< catches and deposits looked ahead
    size_t candidates = 6;        ///< drops considered, soonest first
    float bombClearance = 0.4f;   ///< how close beside it a bomb may pass, as it judges (world units)
    float catchReach = 0.22f;     ///< how far off the stack's middle a drop still lands on it, as it judges
    int depositShort = 2;         ///< a stack this many short of full may go into the chest
    float roomWorth = 0.0f;       ///< what each place a deposit frees is worth to it, against a catch's 1
    float depositOffset = 0.3f;   ///< where it stands to deposit: this far on the near side of the chest

    /// A first-time player: slow to notice, loose aim, one catch at a time.
    static AutoSkill Novice();
    /// The player the game's balance is checked with.
    static AutoSkill Average();
    /// Quick and far-sighted.
    static AutoSkill Expert();
    /// The skill of that name ("novice", "average", "expert"); empty for any other text.
    static std::optional<AutoSkill> Named(std::string_view name);
};

} // namespace game
