#pragma once
// Pointer and key input, routed to UI controls in frame phase 1.
// A press goes to the topmost active control under the pointer; the release goes to the control
// that got the press; a release over that same control is a click.
// A key acts like a finger on the centre of each control that has a KeyShortcut for it, but only
// on controls a finger could reach there at that moment (not covered by a panel); events are
// handled in the order they came, so a key pressed and released within one frame is a tap.

#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine {

class Gamepads;
class GameObject;
class UiElement;

/// Keys the game listens to (a platform-neutral set); Other stands for every key not listed. The Pad
/// keys are a game controller's buttons: a controller sends only those, and Input gives the ones that
/// steer menus their keyboard meaning as well (PadMeaning).
enum class Key {
    // clang-format off
    Left, Right, A, D, Space, Enter, Escape, P, Up, Down, Tab, Backspace,
    B, C, E, F, G, H, I, J, K, L, M, N, O, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    Comma, Period, Slash, Semicolon, Quote, Minus, Equals, LeftBracket, RightBracket, Backslash,
    Home, End, PageUp, PageDown, Insert, Delete,
    PadA, PadB, PadX, PadY, PadBack, PadStart, PadLeftShoulder, PadRightShoulder,
    PadLeft, PadRight, PadUp, PadDown,
    Other
    // clang-format on
};

/// True for a game controller's buttons (PadA to PadDown).
bool IsPadKey(Key key);
/// The keyboard key a controller button stands for in menus: A is Enter, B is Escape, the d-pad (and
/// the stick) the arrows; Other for the rest. A KeyShortcut takes the meaning too unless it turns
/// padMeaning off (the controls of play, whose pad buttons are bound one by one).
Key PadMeaning(Key key);
/// A stable English name for a key, for storing it ("A", "Space", "LeftShift", "PadA"); "" for Other.
const char* KeyName(Key key);
/// The key a name from KeyName stands for; Other for any other text.
Key KeyFromName(std::string_view name);

/// What reached a control: a press, a release elsewhere, or a release over it (a click).
enum class ControlAction { Press, Release, Click };

/// Owned by the Engine; main thread only. Events are queued and take effect in the next Dispatch.
class Input final {
public:
    /// No queued events, no keys held, game controllers off.
    Input();
    /// Closes the game controllers.
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    /// Queues a pointer press at a window pixel (y down).
    void PointerDown(Vec2 windowPixel, int pointerId = 0);
    /// Queues a pointer release at a window pixel (y down).
    void PointerUp(Vec2 windowPixel, int pointerId = 0);
    /// Queues a pointer move to a window pixel (y down): a finger that holds a slide target and slides
    /// onto another one releases the first (no click) and presses the second.
    void PointerMove(Vec2 windowPixel, int pointerId = 0);
    /// Queues a key press (TranslateSdlEvent drops the system's auto-repeats before they get here).
    void KeyDown(Key key);
    /// Queues a key release.
    void KeyUp(Key key);
    /// The window lost the focus (the game pauses itself on this).
    void FocusLost();
    /// Queues typed text (UTF-8, as the platform's text input composes it).
    void TypeText(const std::string& utf8) { typedQueue += utf8; }

    /// Queues a press on the centre of a control, as a finger would (tests, keyboard shortcuts, autoplay);
    /// the control is held weakly until the next Dispatch.
    void PressControl(GameObject& control, int pointerId = 100);
    /// Queues the release of the pointer that PressControl used on a control.
    void ReleaseControl(GameObject& control, int pointerId = 100);
    /// Queues a press and a release on a control, handled in the same (the next) Dispatch: a click.
    void ClickControl(GameObject& control, int pointerId = 100);

    /// Called for every press and release that reaches a control, in the order the control gets
    /// them (a replay records the run here); empty by default.
    std::function<void(GameObject& control, ControlAction action)> onControl;
    /// True while a replay plays: only Replay() actions reach controls; keys are still read
    /// (WasPressed, IsHeld) but press nothing, and pointers press nothing.
    bool replayOnly = false;
    /// True where no key can ever be pressed (a replay checked headless, watched by nobody): key
    /// events are dropped, and the keyboard focus, with no key to follow, is not kept up each frame.
    bool keyboardless = false;
    /// Queues an action on a control exactly as a control got it before (a replay plays it back): handled in
    /// order in the next Dispatch, without hit test or reachability test; the control is held weakly.
    void Replay(GameObject& control, ControlAction action);

    /// The centre of a control in window pixels (y down), for the current window size; (-1, -1) when the
    /// object has no UiElement.
    static Vec2 ControlCenter(const GameObject& control);
    /// The topmost active control that takes pointer presses under a window pixel, or null. Valid this
    /// frame only.
    static UiElement* ControlAt(Vec2 windowPixel);
    /// True when a pointer at the centre of the control would press it: it is active and no
    /// other control (a panel's backdrop, say) lies over that point.
    static bool Reachable(const GameObject& control);

    /// Turns a window event into queued input (mouse, touch, keys, game controllers, focus, resize).
    void TranslateSdlEvent(const ::SDL_Event& event, class Renderer& renderer);
    /// Opens game controllers, whose sticks and buttons then act as keys (windowed runs only).
    void EnableGamepads();
    /// Frame phase 1: dispatches the queued events.
    void Dispatch();
    /// True when `key` went down in this frame's dispatch (after Dispatch).
    bool WasPressed(Key key) const;
    /// True while a key is held (a controller button also holds its PadMeaning).
    bool IsHeld(Key key) const;
    /// Every key that went down in this frame's dispatch, in order (a key being chosen for a binding).
    const std::vector<Key>& PressedThisFrame() const { return pressedNow; }
    /// Where a pointer last went down or moved while down, in window pixels (y down); (-1, -1) before any.
    Vec2 LastPointer() const { return lastPointer; }
    /// Text typed since the last frame's dispatch (UTF-8, unchecked: it is outside input).
    const std::string& TypedText() const { return typedNow; }
    /// True when focus was lost in this frame's dispatch.
    bool FocusLostThisFrame() const { return focusLostNow; }

private:
    struct Event {
        enum class Kind { Down, Up, Move, KeyDown, KeyUp, Focus, Replay } kind;
        Vec2 at;
        int pointer = 0;
        Key key = Key::Other;
        Handle<GameObject> control;                  // set for PressControl / ReleaseControl / Replay
        ControlAction action = ControlAction::Press; // for Replay
    };
    struct Held {
        int pointer;
        Handle<UiElement> control;
    };
    struct KeyHold {
        Key key; // the key (or controller button) that holds the control down
        Handle<GameObject> control;
    };
    void PressOn(GameObject& target);
    void ReleaseFrom(GameObject& target, bool click);
    void Down(const Event& e);
    void Up(const Event& e);
    void PressKey(Key key, Key meaning);
    void ReleaseKey(Key key);
    bool HeldByKey(const GameObject& control) const;
    void ReleaseCoveredKeys();
    void ReleaseAllKeys();
    std::unique_ptr<Gamepads> gamepads; // null until enabled
    void Move(const Event& e);
    std::vector<Event> queue;
    std::vector<Held> held;
    std::vector<KeyHold> keyHolds; // controls pressed by a key that is still down
    std::vector<Key> pressedNow;
    std::vector<Key> heldKeys;
    std::string typedQueue;
    std::string typedNow;
    bool focusLostNow = false;
    Vec2 lastPointer{-1.0f, -1.0f};
};

} // namespace engine
