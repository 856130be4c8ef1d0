#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

namespace game {

/// A piece of the menu's scenery (a falling crate or bomb) that bobs and sways gently for a while
/// after the menu opens, then comes to rest where it was placed, so that an untouched menu goes
/// still and the game can sleep. With calm motion it never moves.
class MenuDrift final : public engine::Component {
public:
    /// Remembers where the piece rests and starts the drift.
    void OnStart() override;
    /// Moves the piece along its drift while it lasts.
    void OnUpdate() override;
    /// True while the piece still moves.
    bool Drifting() const { return age >= 0.0f; }

    float bob = 0.12f;           ///< largest vertical movement, world units
    float sway = 0.05f;          ///< largest sideways movement, world units
    float periodSeconds = 3.2f;  ///< one bob up and down
    float phase = 0.0f;          ///< where in its bob the piece starts, 0..1
    float activeSeconds = 14.0f; ///< how long the drift lasts; it fades out over its last third

private:
    engine::Vec3 rest{};
    float age = -1.0f;
};

} // namespace game
