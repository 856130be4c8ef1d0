/*
 * Switches an object on and off each time a countdown of `time` seconds runs out, starting with a
 * full wait.
 */
#include "game/objects/Blink.hpp"

#include "engine/core/Time.hpp"

namespace game {

void Blink::OnStart() {
    tempTimer = time;
}

void Blink::OnUpdate() {
    if (tempTimer <= 0.0f) {
        if (engine::GameObject* light = Light.Get()) {
            // The object gets the flipped value, so it and `Enabled` agree afterwards.
            light->SetActive(!Enabled);
        }
        Enabled = !Enabled;
        tempTimer = time;
    }
    tempTimer -= engine::Time::DeltaTime();
}

} // namespace game
