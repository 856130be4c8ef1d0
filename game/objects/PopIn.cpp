/*
 * Runs a scale bounce from activation: updates advance `age` along the curve, and a negative
 * `age`, also set at once under reduced motion, stops them touching the scale.
 */
#include "game/objects/PopIn.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>

namespace game {

namespace {
// Scale along the bounce at `t` from 0 to 1: up from 0.3 past the overshoot by 60 %, then back to 1.
float Bounce(float t, float overshoot) {
    if (t < 0.6f) {
        const float u = t / 0.6f;
        // Slope falls to zero at u = 1, meeting the flat start of the settling curve without a
        // jerk.
        return 0.3f + (overshoot - 0.3f) * u * (2.0f - u);
    }
    const float u = (t - 0.6f) / 0.4f;
    return overshoot + (1.0f - overshoot) * u * u * (3.0f - 2.0f * u);
}
} // namespace

void PopIn::OnActivated() {
    age = Settings::ReducedMotion() ? -1.0f : 0.0f;
    const float scale = age < 0.0f ? 1.0f : Bounce(0.0f, overshoot);
    Object().GetTransform().SetLocalScale({scale, scale, 1.0f});
}

void PopIn::OnUpdate() {
    if (age < 0.0f) {
        return;
    }
    // Capped so a long frame cannot skip the bounce: at 0.4 seconds, one update advances at most
    // an eighth.
    age += std::min(engine::Time::UnscaledDeltaTime(), 0.05f);
    // A zero or negative length finishes on the first update instead of dividing by zero.
    const float t = seconds > 0.0f ? age / seconds : 1.0f;
    const float scale = t >= 1.0f ? 1.0f : Bounce(t, overshoot);
    Object().GetTransform().SetLocalScale({scale, scale, 1.0f});
    if (t >= 1.0f) {
        age = -1.0f;
    }
}

} // namespace game
