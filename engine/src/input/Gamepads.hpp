#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/input/Gamepads.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// Game controllers through SDL's game controller API, turned into the Pad keys: the d-pad and the left
// stick are PadLeft / PadRight (and PadUp / PadDown), each button its own key. Input gives A, B and the
// d-pad their menu meaning (Enter, Escape, the arrows); what the buttons do in play is the bindings'.

#include "engine/input/Input.hpp"

#include <array>
#include <map>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

/// Owned by Input once enabled; main thread only.
class Gamepads final {
public:
    /// Opens the controllers already plugged in; later ones are opened as they arrive.
    Gamepads();
    /// Closes every open controller.
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Handles a controller event (device added or removed, button, axis) by queueing keys on `input`.
    /// Answers false for any other event.
    bool Translate(const ::SDL_Event& event, Input& input);

    /// Stick deflection (of 32767) past which the stick counts as pushed, and back under which it is let go.
    static constexpr int PushAt = 16000;
    /// Stick deflection (of 32767) under which a pushed stick is let go.
    static constexpr int ReleaseAt = 9000;

private:
    /// One direction's sources: the d-pad and the stick may both hold it; the key goes up when neither does.
    struct Direction {
        bool pad = false;
        bool stick = false;
    };
    void SetDirection(Direction& d, bool pad, bool stick, Key key, Input& input);
    void Open(int deviceIndex);
    std::map<int, _SDL_GameController*> open; // by joystick instance id
    Direction left;
    Direction right;
    bool started = false;
};

} // namespace engine
