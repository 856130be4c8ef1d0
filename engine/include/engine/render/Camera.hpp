#pragma once
// An orthographic camera: maps world units to the window, letterboxed to the design aspect.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

namespace engine {

/// A component: the view is centred on its object's world position.
class Camera final : public Component {
public:
    float halfHeight = 5.0f;                   ///< half the visible world height, world units
    float designAspect = 16.0f / 9.0f;         ///< width / height kept by letterboxing
    Color clearColor{0.1f, 0.1f, 0.12f, 1.0f}; ///< colour of the bars and of empty space
    /// A passing jolt of the picture (world units): it moves what is drawn and where presses land,
    /// never the object, so whatever reads the camera's place sees it still.
    Vec2 shake{};

    /// The viewport rectangle in window pixels (y down) for a window of the given size.
    struct Viewport {
        int x, y, w, h; ///< left, top, width and height in window pixels
    };
    /// The largest centred rectangle of `designAspect` inside a window of windowW x windowH pixels.
    Viewport ViewportFor(int windowW, int windowH) const;
    /// World point to window pixel (y down) for the given viewport.
    Vec2 WorldToScreen(Vec2 world, const Viewport& vp) const;
    /// Window pixel (y down) to world point (world units, y up).
    Vec2 ScreenToWorld(Vec2 screen, const Viewport& vp) const;
    /// Pixels per world unit for the viewport.
    float PixelsPerUnit(const Viewport& vp) const { return static_cast<float>(vp.h) / (2.0f * halfHeight); }
    /// The first live camera in the loaded scenes, or null; not owned, do not keep it past the frame.
    static Camera* Main();
};

} // namespace engine
