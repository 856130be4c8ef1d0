/*
 * Offsets the object from its starting position by sine waves computed afresh from its age, so no
 * error builds up; a negative age means rest.
 */
#include "game/menus/MenuDrift.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>
#include <cmath>

namespace game {

void MenuDrift::OnStart() {
    rest = Object().GetTransform().LocalPosition();
    age = Settings::ReducedMotion() ? -1.0f : 0.0f;
}

void MenuDrift::OnUpdate() {
    if (age < 0.0f) {
        return;
    }
    // A long frame counts as 0.1 s at most, so a hitch cannot skip much of the drift.
    age += std::min(engine::Time::UnscaledDeltaTime(), 0.1f);
    engine::Transform& t = Object().GetTransform();
    if (age >= activeSeconds) {
        t.SetLocalPosition(rest);
        age = -1.0f;
        return;
    }
    // Full strength for the first two thirds, then a smooth fade to rest.
    const float fadeFrom = activeSeconds * 2.0f / 3.0f;
    const float u = age <= fadeFrom ? 0.0f : (age - fadeFrom) / (activeSeconds - fadeFrom);
    // Smoothstep, flat at both ends: u = 0.5 gives 0.5, u = 1 gives 0.
    const float strength = 1.0f - u * u * (3.0f - 2.0f * u);
    constexpr float TwoPi = 6.2831853f;
    const float turn = TwoPi * (age / periodSeconds + phase);
    // Half the turn makes one sideways swing last two bobs.
    t.SetLocalPosition(
        {rest.x + sway * strength * std::sin(turn * 0.5f), rest.y + bob * strength * std::sin(turn), rest.z});
}

} // namespace game
