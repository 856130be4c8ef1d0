#pragma once

#include "engine/core/Component.hpp"

#include <cstdint>
#include <string>

namespace game {

/// One mission of the chain: what to do, which rule decides it, and the gold it pays. Scene data on
/// an object under the missions manager.
class Mission final : public engine::Component {
public:
    Mission() = default;
    Mission(std::string description, int32_t id, int64_t gold)
        : MissionDescription(std::move(description)), Id(id), Gold(gold) {}

    std::string MissionDescription; ///< the sentence the main menu shows
    int32_t Id = 0;                 ///< selects the completion rule (see MissionsManager::RuleHolds)
    int64_t Gold = 0;               ///< the reward in gold

    const std::string& Description() const { return MissionDescription; }
    int32_t MissionID() const { return Id; }
    int64_t Reward() const { return Gold; }
};

} // namespace game
