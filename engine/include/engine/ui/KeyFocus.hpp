#pragma once
// Keyboard focus for the controls of a screen: the arrow keys move it to the nearest reachable
// Focusable in that direction (within 45 degrees), Tab to the next one in reading order (top to bottom, left
// to right), and Enter or Space press the focused control as a finger would. A ring is drawn around the
// focused control once the keyboard has been used. When the focused control can no longer be reached (a panel
// opened over it, or it closed), the focus goes to the preferred or the first reachable control; a control a
// panel covered gets the focus back when the panel closes.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <vector>

namespace engine {

/// One per screen (a component, usually on the canvas root); it reads Input in its OnUpdate.
class KeyFocus final : public Component {
public:
    /// The ring drawn around the focused control: a UI object under the canvas root, anchored at the
    /// canvas's bottom left; it is moved and sized over the focused control. Not owned.
    Handle<GameObject> ring;
    /// The ring was made for this focus outside its screen (a root of the persistent scene, so that it
    /// draws over the overlays opened there too): it goes when this focus goes.
    bool ownsRing = false;
    float ringMargin = 10.0f; ///< reference pixels between the control's edge and the ring
    /// The control that takes the focus first whenever it can be reached (the screen's main action).
    /// Weak: it may be destroyed.
    Handle<GameObject> preferred;

    /// The focused control, or null; not owned, do not keep it past the frame.
    GameObject* Focused() const { return focused.Get(); }
    /// Puts the focus on a control (shown at once).
    void Focus(GameObject& control);
    /// Every reachable Focusable control in reading order; the pointers are valid for this frame only.
    static std::vector<GameObject*> Candidates();

    /// Moves or presses by this frame's keys, follows panels opening and closing, and places the ring.
    void OnUpdate() override;
    /// Destroys an owned ring.
    void OnDestroyed() override;

private:
    void Step(int by);
    void Move(Vec2 direction);
    void PlaceRing();

    Handle<GameObject> focused;
    std::vector<Handle<GameObject>> covered; // focused controls a panel opened over, the latest last
    bool shown = false;                      // the keyboard has been used: the ring is drawn
};

} // namespace engine
