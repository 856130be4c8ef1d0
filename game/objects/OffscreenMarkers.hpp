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
/// copy of itself at that edge, at its height, and each one still above the picture as one along its
/// top, over where it will come in, so the player knows what is coming and from where.
/// Only the picture is touched: the markers are sprites without bodies or tags.
class OffscreenMarkers final : public engine::Component {
public:
    float size = 0.24f;    ///< a marker's width and height, world units
    float margin = 0.06f;  ///< from the picture's edge to the marker's, world units
    float topInset = 0.0f; ///< reference pixels along the picture's top taken by the interface, kept clear

    void OnUpdate() override;

    /// Where the marker of an object at `at` sits in a picture of that centre and half size in a
    /// window of `windowW` x `windowH`, or nothing when none shows (the object is in the picture,
    /// below the interface's top row).
    std::optional<engine::Vec2> MarkerAt(engine::Vec2 centre, engine::Vec2 half, int windowW, int windowH,
                                         engine::Vec2 at) const;

    /// The markers shown in the last frame.
    int Shown() const { return shown; }

private:
    std::vector<engine::Handle<engine::GameObject>> pool;
    int shown = 0;
};

} // namespace game
