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
            .catchReach = 0.3f};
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
