#pragma once
// A volume bar that a finger or the mouse sets by where it presses and drags; the settings panel's
// minus and plus buttons beside it serve the keyboard and a controller.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class Image;
} // namespace engine

namespace game {

/// On the bar's UI element (which takes the presses); the fill is a child image.
class VolumeSlider final : public engine::Component {
public:
    bool Music = false;                 ///< the music's volume, else the effects'
    engine::Handle<engine::Image> Fill; ///< horizontal fill showing the volume

    /// The volume follows the pointer from here on, heard at once.
    void OnPointerDown() override;
    /// The volume the pointer left it at is stored.
    void OnPointerUp() override;
    /// Follows a dragging pointer.
    void OnUpdate() override;

    /// The percent (0..100) a pointer at canvas x sets on a bar spanning left..right: the ends are
    /// easy to hit, so a few pixels past either end count as the end.
    static int PercentAt(float x, float left, float right);

private:
    void Follow(bool store);
    bool dragging = false;
    int shown = -1; // the percent heard while dragging
};

} // namespace game
