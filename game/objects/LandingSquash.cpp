/*
 * Plays a short squash by changing a sprite's drawn size. Start finds or adds the component,
 * Restart sets the widest pose, and OnUpdate springs it back until age is negative again, which
 * means idle.
 */
#include "game/objects/LandingSquash.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Sprite.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>
#include <cmath>

namespace game {

void LandingSquash::Start(engine::GameObject& landed) {
    if (Settings::ReducedMotion() || landed.GetComponent<engine::Sprite>() == nullptr) {
        return;
    }
    LandingSquash* squash = landed.GetComponent<LandingSquash>();
    if (squash == nullptr) {
        squash = &landed.AddComponent<LandingSquash>();
    }
    squash->Restart();
}

void LandingSquash::Restart() {
    engine::Sprite* sprite = Object().GetComponent<engine::Sprite>();
    // Recorded once only: a landing during a squash would otherwise take the distorted size as the
    // rest size.
    if (!haveRest) {
        rest = sprite->size;
        haveRest = true;
    }
    age = 0.0f;
    sprite->size = {rest.x * (1.0f + amount), rest.y * (1.0f - amount)};
}

void LandingSquash::OnUpdate() {
    if (age < 0.0f) {
        return;
    }
    engine::Sprite* sprite = Object().GetComponent<engine::Sprite>();
    if (sprite == nullptr) {
        age = -1.0f;
        return;
    }
    age += std::max(0.0f, engine::Time::DeltaTime());
    // A duration of zero or less ends the squash at once instead of dividing by it.
    const float t = seconds > 0.0f ? std::min(age / seconds, 1.0f) : 1.0f;
    // A damped spring back: past its size once, then at rest.
    const float k = amount * (1.0f - t) * std::cos(t * 4.7f);
    // With amount 0.2, halfway through k is about -0.07: 7% narrower and taller than at rest.
    sprite->size = {rest.x * (1.0f + k), rest.y * (1.0f - k)};
    if (t >= 1.0f) {
        sprite->size = rest;
        age = -1.0f;
    }
}

} // namespace game
