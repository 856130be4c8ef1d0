/*
 * Schedules its own destruction once at the start, then keeps the text rising through its body's
 * velocity.
 */
#include "game/objects/FloatingText.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/physics/Body.hpp"
#include "engine/render/WorldText.hpp"
#include "game/objects/GameConstants.hpp"

namespace game {

void FloatingText::OnStart() {
    engine::GameObject::Destroy(&Object(), DestroyTime);
    body = Object().GetComponent<engine::Body>();
    if (auto* text = Object().GetComponentInChildren<engine::WorldText>()) {
        text->layer = GroundLayer;
        text->order = 3;
    }
}

void FloatingText::OnUpdate() {
    if (engine::Body* own = body.Get()) {
        // Written every frame, so a new speed applies at the next update and sideways motion is
        // cancelled.
        own->SetVelocity({0.0f, speed});
    }
}

} // namespace game
