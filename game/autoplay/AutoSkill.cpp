#include "game/autoplay/AutoSkill.hpp"

namespace game {

AutoSkill AutoSkill::Novice() {
    return {.name = "novice", .reactionSeconds = 0.6, .aimError = 0.35f, .planSteps = 1, .candidates = 2};
}

AutoSkill AutoSkill::Average() {
    return {};
}

AutoSkill AutoSkill::Expert() {
    return {.name = "expert",
            .reactionSeconds = 0.0,
            .aimError = 0.0f,
            .planSteps = 6,
            .candidates = 8,
            .bombClearance = 0.35f,
            .catchReach = 0.3f,
            // A short stack leaves more time to reach the next crate, so it goes into the chest
            // whenever that costs no catch, from as near the drops as the chest allows.
            .depositShort = 1000,
            .roomWorth = 0.1f,
            .depositOffset = 0.6f};
}

std::optional<AutoSkill> AutoSkill::Named(std::string_view name) {
    for (const AutoSkill& skill : {Novice(), Average(), Expert()}) {
        if (name == skill.name) {
            return skill;
        }
    }
    return std::nullopt;
}

} // namespace game
