#pragma once
// Layout of a UI control against the reference resolution. The transform's local position is the
// offset (reference pixels, y up) of the control's centre from its anchor point in the parent
// control's rectangle (or the canvas when there is none); the local scale scales it.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <vector>

namespace engine {

/// A component that makes its object a UI control; Image, Label and Button on the object draw and act in it.
class UiElement final : public Component {
public:
    /// A 100 x 100 control centred in its parent.
    UiElement() = default;
    /// A control at `anchor` (0..1 of the parent rectangle, y up), `size` reference pixels.
    UiElement(Vec2 anchor, Vec2 size) : anchor(anchor), size(size) {}

    Vec2 anchor{0.5f, 0.5f};   ///< point of the parent rectangle (0..1, y up) the offset starts from
    Vec2 size{100.0f, 100.0f}; ///< width and height in reference pixels at scale 1
    bool raycastTarget = true; ///< whether it can receive pointer presses
    int order = 0;             ///< draw order among siblings' subtrees; higher is later (on top)
    bool stretch = false;      ///< fill the parent rectangle (anchor, offset and size are ignored)
    bool blocksInput = false;  ///< a modal layer: while it is active, no control outside it gets
                               ///< presses, whether by pointer, key shortcut or PressControl
    bool slideTarget = false;  ///< a hold control: a finger sliding onto it from another one moves over
    bool drawAsOne = false;    ///< while its own scale is not 1 (a zoom), its subtree is drawn once at
                               ///< scale 1 into one picture and that picture is scaled

    /// The rectangle in canvas units (reference pixels, origin bottom left, y up).
    Rect CanvasRect() const;
    /// The accumulated scale of this control (local scales up to the canvas).
    Vec2 CanvasScale() const;

    /// Every active UI element of the loaded scenes in draw order (back to front): the level's
    /// scene first, the persistent scene last; siblings by `order`, then as added. `out` is cleared
    /// first; its pointers are valid for this frame only.
    static void DrawOrder(std::vector<UiElement*>& out);
};

/// The canvas: the whole window, at the scale that fits the reference resolution into it; the
/// canvas is the reference resolution widened (or heightened) to the window's shape, so nothing has
/// bars. Layout, drawing and hit-testing all map through here, so a press lands where a control is drawn.
struct CanvasMetrics {
    /// Width of the canvas in reference pixels.
    static constexpr float ReferenceWidth = 1280.0f;
    /// Height of the canvas in reference pixels.
    static constexpr float ReferenceHeight = 720.0f;
    /// The smallest window the game opens or can be made: half the reference resolution.
    static constexpr int MinimumWindowWidth = 640;
    static constexpr int MinimumWindowHeight = 360; ///< see MinimumWindowWidth
    /// The part of the window that shows the canvas, in window pixels (y down).
    struct Area {
        int x, y, w, h; ///< left, top, width and height in window pixels
    };
    /// The canvas area of a window of windowW x windowH pixels.
    static Area AreaFor(int windowW, int windowH);
    /// Canvas size in reference pixels: the reference resolution, widened or heightened to the window's
    /// shape.
    static Vec2 CanvasSize(int windowW, int windowH);
    /// Window pixels per reference pixel.
    static float Scale(int windowW, int windowH);
    /// A window pixel (y down) as a canvas point (reference pixels, y up).
    static Vec2 ToCanvas(Vec2 windowPixel, int windowW, int windowH);
    /// A canvas point (reference pixels, y up) as a window pixel (y down).
    static Vec2 ToWindow(Vec2 canvasPoint, int windowW, int windowH);
};

} // namespace engine
