#pragma once

#include "engine/Component.hpp"

#include <cstdint>

namespace game {

/// The keeper of the mission chain. Lives across scene loads. The chain itself is not wired in yet:
/// until it is, there is no current mission and completing one does nothing.
class MissionsManager final : public engine::Component {
public:
    /// The live missions manager, or null (cached; found again when it is gone).
    static MissionsManager* Instance();
    /// Replaces the cached manager.
    static void SetInstance(MissionsManager* manager);

    /// Marks the manager's object to survive scene loads.
    void OnStart() override;

    /// Rule id of the current mission; -1 while there is no current mission.
    int32_t CurrentMissionID() const { return -1; }
    /// Moves the chain on by one mission and saves the position; nothing while there is no chain.
    void CompleteCurrentMission() {}
};

} // namespace game
