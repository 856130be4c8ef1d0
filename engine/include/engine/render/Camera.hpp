#pragma once
// An orthographic camera: maps world units to the window. The picture always covers the whole
// window; the design view (halfHeight at designAspect) is what the scene is laid out for, and the
// rest of the window shows the scenery around it.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

namespace engine {

/// A component: the design view is centred on its object's world position.
class Camera final : public Component {
public:
    float halfHeight = 5.0f;                   ///< half the design view's height, world units
    float designAspect = 16.0f / 9.0f;         ///< width / height of the design view
    Color clearColor{0.1f, 0.1f, 0.12f, 1.0f}; ///< colour of empty space
    /// When above zero, a landscape window shows only this half height (closer than the design
    /// view, the sides may then be out of sight); a portrait one shows the design width at it.
    float zoomHalfHeight = 0.0f;
    /// Where the picture's centre sits from the object (world units). Framing moves the picture
    /// with this, never the object, so whatever reads the design view sees the same at any shape.
    Vec2 shift{};
    /// A passing jolt of the picture (world units), on top of the shift: it moves what is drawn and
    /// where presses land, never the object, so whatever reads the camera's place sees it still.
    Vec2 shake{};

    /// The viewport rectangle in window pixels (y down) for a window of the given size.
    struct Viewport {
        int x, y, w, h; ///< left, top, width and height in window pixels
    };
    /// The whole window: the picture has no bars.
    Viewport ViewportFor(int windowW, int windowH) const;
    /// World point to window pixel (y down) for the given viewport.
    Vec2 WorldToScreen(Vec2 world, const Viewport& vp) const;
    /// Window pixel (y down) to world point (world units, y up).
    Vec2 ScreenToWorld(Vec2 screen, const Viewport& vp) const;
    /// Pixels per world unit for the viewport. Without a zoom, the whole design view is in sight
    /// (a wider window shows more at the sides, a taller one more above and below).
    float PixelsPerUnit(const Viewport& vp) const;
    /// Half the width and height of the world shown in the viewport.
    Vec2 ShownHalfSize(const Viewport& vp) const;
    /// The centre of the shown world: the object's position plus the shift and any passing shake.
    Vec2 ShownCentre() const;
    /// The first live camera in the loaded scenes, or null; not owned, do not keep it past the frame.
    static Camera* Main();
};

} // namespace engine
