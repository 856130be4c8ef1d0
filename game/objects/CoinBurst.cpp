/*
 * Throws small pictures out of a point and animates them by hand, without physics bodies. Burst
 * creates the child objects and stores their velocity and spin in pieces, BurstFrom only works out
 * the starting point, and OnUpdate moves each piece until its time is up or its object is gone.
 */
#include "game/objects/CoinBurst.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>
#include <cmath>

namespace game {

void CoinBurst::OnCreated() {
    Instance = this;
}

void CoinBurst::Burst(engine::Vec2 at, int count, const std::string& art) {
    if (count <= 0 || Settings::ReducedMotion()) {
        return;
    }
    count = std::min(count, 24);
    // Spread evenly over the upper half circle, each burst turned a little from the one before, with
    // speeds in a fixed pattern: lively without a random source.
    constexpr float Pi = 3.14159265f;
    const float turn = 0.37f * static_cast<float>(bursts++);
    for (int i = 0; i < count; ++i) {
        const float share = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
        // A single piece has share 0.5 and so heads straight up, give or take the sine's 0.15
        // radians.
        const float angle = Pi * (0.12f + 0.76f * share) + 0.15f * std::sin(turn + static_cast<float>(i));
        // For i from 0 to 4 the speeds are 520, 610, 700, 565 and 655, then the pattern repeats.
        const float speed = 520.0f + 180.0f * static_cast<float>((i * 7) % 5) / 4.0f;
        engine::GameObject& piece = Object().CreateChild("Piece");
        piece.GetTransform().SetLocalPosition({at.x, at.y, 0.0f});
        auto& element =
            piece.AddComponent<engine::UiElement>(engine::Vec2{0.5f, 0.5f}, engine::Vec2{44.0f, 44.0f});
        // Flying pieces must not catch clicks meant for the interface below them.
        element.raycastTarget = false;
        piece.AddComponent<engine::Image>().sprite = art;
        pieces.push_back({.object = engine::Handle<engine::GameObject>(&piece),
                          .velocity = {speed * std::cos(angle), speed * std::sin(angle)},
                          .age = 0.0f,
                          .spin = 7.0f + static_cast<float>(i % 3)});
    }
}

void CoinBurst::BurstFrom(const engine::GameObject& from, int count, const std::string& art) {
    const auto* element = from.GetComponent<engine::UiElement>();
    const auto* own = Object().GetComponent<engine::UiElement>();
    if (element == nullptr || own == nullptr) {
        return;
    }
    // Both rectangles are in the canvas's reference pixels; the pieces are placed from this one's centre.
    Burst(element->CanvasRect().center - own->CanvasRect().center, count, art);
}

void CoinBurst::OnUpdate() {
    // After a long stall, say half a second, the pieces advance by only 0.05 seconds instead of
    // jumping or vanishing.
    const float dt = std::min(engine::Time::UnscaledDeltaTime(), 0.05f);
    for (Piece& p : pieces) {
        p.age += dt;
        engine::GameObject* object = p.object.Get();
        if (object == nullptr) {
            continue;
        }
        engine::Transform& t = object->GetTransform();
        engine::Vec3 at = t.LocalPosition();
        p.velocity.y -= gravity * dt;
        at.x += p.velocity.x * dt;
        at.y += p.velocity.y * dt;
        t.SetLocalPosition(at);
        // A coin seen edge-on as it turns: its width swings, its height stays.
        const float width = 0.25f + 0.75f * std::fabs(std::cos(p.spin * p.age));
        t.SetLocalScale({width, 1.0f, 1.0f});
        if (auto* image = object->GetComponent<engine::Image>()) {
            // Doubling keeps a piece opaque for the first half of its life. With 0.9 seconds,
            // fading starts at 0.45, and alpha is 0.5 at 0.675.
            const float left = 1.0f - p.age / lifeSeconds;
            image->color.a = std::clamp(left * 2.0f, 0.0f, 1.0f);
        }
    }
    const auto gone = [this](const Piece& p) { return p.object.Get() == nullptr || p.age >= lifeSeconds; };
    // The list holds only handles, so the objects must be destroyed before their entries are
    // erased, or expired pieces would stay in the scene.
    for (Piece& p : pieces) {
        if (gone(p) && p.object.Get() != nullptr) {
            engine::GameObject::Destroy(p.object.Get());
        }
    }
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(), gone), pieces.end());
}

} // namespace game
