/*
 * Turns held keys into pointer presses on the object's control: OnUpdate folds the keys into one
 * held state and presses or releases only when that state changes.
 */
#include "engine/KeyShortcut.hpp"

#include "engine/Engine.hpp"
#include "engine/GameObject.hpp"

namespace engine {

namespace {
constexpr int KeyPointerBase = 200;  // pointer ids of keys, apart from fingers and the mouse
}

void KeyShortcut::OnUpdate() {
    Input& input = Engine::Current().GetInput();
    bool held = false;
    for (Key k : keys) {
        held = held || input.IsHeld(k);
    }
    // With Space first the id is 200 + 4 = 204.
    const int pointer = KeyPointerBase + static_cast<int>(keys.empty() ? Key::Other : keys.front());
    if (held && !holding) {
        holding = true;
        input.PressControl(Object(), pointer);
    } else if (!held && holding) {
        holding = false;
        input.ReleaseControl(Object(), pointer);
    }
}

void KeyShortcut::OnDestroyed() { holding = false; }

} // namespace engine
