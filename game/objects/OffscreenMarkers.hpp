#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <optional>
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

    /// Where the marker of an object at `at` sits in a picture of that centre and half size, or
    /// nothing when the object needs none (it is in the picture, or out of it where no marker shows).
    std::optional<engine::Vec2> MarkerAt(engine::Vec2 centre, engine::Vec2 half, engine::Vec2 at) const;

    /// The markers shown in the last frame.
    int Shown() const { return shown; }

private:
    std::vector<engine::Handle<engine::GameObject>> pool;
    int shown = 0;
};

} // namespace game
