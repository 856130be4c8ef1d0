#pragma once
// Pointer and key input, routed to UI controls in frame phase 1.
// A press goes to the topmost active control under the pointer; the release goes to the control
// that got the press; a release over that same control is a click.

#include "engine/Handle.hpp"
#include "engine/Math.hpp"

#include <string>
#include <vector>

union SDL_Event;

namespace engine {

class GameObject;
class UiElement;

/// Keys the game listens to (a small, platform-neutral set).
enum class Key { Left, Right, A, D, Space, Enter, Escape, P, Other };

class Input final {
public:
    /// Queues a pointer press at a window pixel (y down).
    void PointerDown(Vec2 windowPixel, int pointerId = 0);
    /// Queues a pointer release at a window pixel (y down).
    void PointerUp(Vec2 windowPixel, int pointerId = 0);
    /// Queues a pointer move to a window pixel (y down): a finger that holds a slide target and slides
    /// onto another one releases the first (no click) and presses the second.
    void PointerMove(Vec2 windowPixel, int pointerId = 0);
    /// Queues a key press / release.
    void KeyDown(Key key);
    void KeyUp(Key key);
    /// The window lost the focus (the game pauses itself on this).
    void FocusLost();

    /// Presses on the centre of a control, as a finger would (tests, keyboard shortcuts, autoplay).
    void PressControl(GameObject& control, int pointerId = 100);
    /// Releases the pointer that PressControl used on a control.
    void ReleaseControl(GameObject& control, int pointerId = 100);
    /// Press and release on a control within this frame.
    void ClickControl(GameObject& control, int pointerId = 100);

    /// The centre of a control in window pixels (y down), for the current window size.
    static Vec2 ControlCenter(const GameObject& control);
    /// The topmost active control that takes pointer presses under a window pixel, or null.
    static UiElement* ControlAt(Vec2 windowPixel);

    /// Turns a window event into queued input (mouse, touch, keys, focus, resize).
    void TranslateSdlEvent(const ::SDL_Event& event, class Renderer& renderer);
    /// Frame phase 1: dispatches the queued events.
    void Dispatch();
    /// Keys pressed in this frame's dispatch (after Dispatch).
    bool WasPressed(Key key) const;
    /// True while a key is held.
    bool IsHeld(Key key) const;
    /// True when focus was lost in this frame's dispatch.
    bool FocusLostThisFrame() const { return focusLostNow; }

private:
    struct Event {
        enum class Kind { Down, Up, Move, KeyDown, KeyUp, Focus } kind;
        Vec2 at;
        int pointer = 0;
        Key key = Key::Other;
        Handle<GameObject> control;  // set for PressControl / ReleaseControl
    };
    struct Held {
        int pointer;
        Handle<UiElement> control;
    };
    void Down(const Event& e);
    void Up(const Event& e);
    void Move(const Event& e);
    std::vector<Event> queue;
    std::vector<Held> held;
    std::vector<Key> pressedNow;
    std::vector<Key> heldKeys;
    bool focusLostNow = false;
};

} // namespace engine
