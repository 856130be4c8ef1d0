/*
 * Opens game controllers through SDL and turns their events into key events queued on Input. The
 * constructor opens what is plugged in, Translate follows arrivals and removals, and the
 * destructor closes the rest before it shuts the subsystem down. Left and right go through
 * SetDirection, which merges d-pad and stick into one key; the other buttons queue their key
 * directly.
 */
#include "input/Gamepads.hpp"

#include <SDL2/SDL.h>

namespace engine {

Gamepads::Gamepads() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        return; // no controller support here: the game is played by keys, mouse and touch
    }
    // Set only after a successful start, so the destructor quits the subsystem exactly when this
    // object started it.
    started = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        Open(i);
    }
}

Gamepads::~Gamepads() {
    for (auto& [id, controller] : open) {
        SDL_GameControllerClose(controller);
    }
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

void Gamepads::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) {
        return;
    }
    if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (!open.emplace(id, controller).second) {
            // SDL counts opens of the same device, so the extra one must be given back to leave a
            // single close for the map entry.
            SDL_GameControllerClose(controller); // already open (the arrival was reported twice)
        }
    }
}

void Gamepads::SetDirection(Direction& d, bool pad, bool stick, Key key, Input& input) {
    // Keys are queued only when the combined state changes. With d-pad and stick both held left,
    // letting go of the d-pad leaves now true and queues nothing; the key goes up once the stick
    // returns too.
    const bool was = d.pad || d.stick;
    d.pad = pad;
    d.stick = stick;
    const bool now = d.pad || d.stick;
    if (now && !was) {
        input.KeyDown(key);
    } else if (!now && was) {
        input.KeyUp(key);
    }
}

bool Gamepads::Translate(const SDL_Event& ev, Input& input) {
    switch (ev.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // For an arrival SDL passes a device index, for a removal the instance id, which is why
        // only the removal can look in the map.
        Open(ev.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = open.find(ev.cdevice.which); it != open.end()) {
            SDL_GameControllerClose(it->second);
            open.erase(it);
        }
        // Whatever the controller held is let go, as a finger lifted would be.
        SetDirection(left, false, false, Key::PadLeft, input);
        SetDirection(right, false, false, Key::PadRight, input);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
        auto key = [&](Key k) { down ? input.KeyDown(k) : input.KeyUp(k); };
        switch (ev.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            // The stick's part is passed back unchanged, so a d-pad event cannot end a push of the
            // stick.
            SetDirection(left, down, left.stick, Key::PadLeft, input);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            SetDirection(right, down, right.stick, Key::PadRight, input);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            key(Key::PadUp);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            key(Key::PadDown);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            key(Key::PadA);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            key(Key::PadB);
            break;
        case SDL_CONTROLLER_BUTTON_X:
            key(Key::PadX);
            break;
        case SDL_CONTROLLER_BUTTON_Y:
            key(Key::PadY);
            break;
        case SDL_CONTROLLER_BUTTON_BACK:
            key(Key::PadBack);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            key(Key::PadStart);
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            key(Key::PadLeftShoulder);
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            key(Key::PadRightShoulder);
            break;
        default:
            break;
        }
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        if (ev.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) {
            return true;
        }
        const int v = ev.caxis.value;
        // Two thresholds, so a stick resting near the edge does not chatter on and off.
        const bool leftHeld = left.stick ? v < -ReleaseAt : v < -PushAt;
        const bool rightHeld = right.stick ? v > ReleaseAt : v > PushAt;
        // When one event swings the stick from left to right, the left key-up is queued before the
        // right key-down.
        SetDirection(left, left.pad, leftHeld, Key::PadLeft, input);
        SetDirection(right, right.pad, rightHeld, Key::PadRight, input);
        return true;
    }
    default:
        return false;
    }
}

} // namespace engine
