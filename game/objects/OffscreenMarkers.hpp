#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

#include <vector>

namespace game {

/// On a camera's object: when the picture shows only part of the field (a closer view that follows
/// the character), each falling crate, bomb or bonus beyond its left or right edge is shown as a small
/// copy of itself at that edge, at its height, so the player knows what is coming and from where.
/// Only the picture is touched: the markers are sprites without bodies or tags.
class OffscreenMarkers final : public engine::Component {
public:
    float size = 0.24f;   ///< a marker's width and height, world units
    float margin = 0.06f; ///< from the picture's edge to the marker's, world units

    void OnUpdate() override;

    /// The markers shown in the last frame.
    int Shown() const { return shown; }

private:
    std::vector<engine::Handle<engine::GameObject>> pool;
    int shown = 0;
};

} // namespace game
