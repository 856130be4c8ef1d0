#include "game/objects/HitFeedback.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>
#include <cmath>

namespace game {

void HitFeedback::OnCreated() {
    Instance = this;
}

void HitFeedback::BombHit() {
    if (Settings::Vibration()) {
        engine::Haptics::Vibrate(120);
    }
    if (Settings::ReducedMotion()) {
        return;
    }
    flashAge = 0.0f;
    shakeAge = 0.0f;
    if (engine::Image* layer = flash.Get()) {
        layer->color.a = 0.45f;
        layer->Object().SetActive(true);
    }
}

void HitFeedback::DepositLanded() {
    if (Settings::Vibration()) {
        engine::Haptics::Vibrate(35);
    }
}

void HitFeedback::OnUpdate() {
    // Real time: the last life's hit ends the run and stops the game's clock at once.
    const float dt = std::min(engine::Time::UnscaledDeltaTime(), 0.05f);
    if (flashAge >= 0.0f) {
        flashAge += dt;
        const float left = std::max(0.0f, 1.0f - flashAge / flashSeconds);
        if (engine::Image* layer = flash.Get()) {
            layer->color.a = 0.45f * left * left;
        }
        if (left <= 0.0f) {
            flashAge = -1.0f;
            // Not drawn at all while clear: a full-window layer costs a blend of every pixel.
            if (engine::Image* layer = flash.Get()) {
                layer->Object().SetActive(false);
            }
        }
    }
    if (shakeAge >= 0.0f) {
        shakeAge += dt;
        if (shakeAge >= shakeSeconds) {
            MoveCamera({0.0f, 0.0f});
            shakeAge = -1.0f;
            return;
        }
        // Two quick wobbles at unrelated rates, dying away: a jolt, not a regular buzz.
        const float strength = shakeSize * (1.0f - shakeAge / shakeSeconds);
        MoveCamera(
            {strength * std::sin(shakeAge * 71.0f), strength * 0.7f * std::sin(shakeAge * 53.0f + 1.3f)});
    }
}

void HitFeedback::OnDestroyed() {
    MoveCamera({0.0f, 0.0f});
}

void HitFeedback::MoveCamera(engine::Vec2 offset) {
    if (engine::Camera* camera = engine::Camera::Main()) {
        camera->shake = offset;
    }
}

} // namespace game
