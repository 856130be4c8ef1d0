/*
 * Shows a copy of a falling object's picture at the edge of the view while the object is beside or
 * above it. Each update first collects the places that MarkerAt gives for the tagged root objects,
 * then assigns them to pooled marker sprites in order and hides the rest. It reads the camera from
 * its own object, so it does nothing without one there.
 */
#include "game/objects/OffscreenMarkers.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/objects/GameConstants.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace game {

std::optional<engine::Vec2> OffscreenMarkers::MarkerAt(engine::Vec2 centre, engine::Vec2 half, int windowW,
                                                       int windowH, engine::Vec2 at) const {
    const float left = centre.x - half.x;
    const float right = centre.x + half.x;
    const float top = centre.y + half.y;
    // The interface's top row in world units: reference pixels to window pixels to the world.
    const float inset = topInset * engine::CanvasMetrics::Scale(windowW, windowH) * 2.0f * half.y /
                        static_cast<float>(std::max(1, windowH));
    const float low = centre.y - half.y + size;
    // The outer max keeps high from falling below low in a very short view, which std::clamp
    // needs. With the top at 5, inset 1, margin 0.2 and size 1, high is 3.3.
    const float high = std::max(low, top - inset - margin - size * 0.5f);
    if (at.x >= left && at.x <= right) {
        // Above the picture: along its top, just under the interface, where it will come in; it goes
        // once the object itself has come down to it from behind the interface.
        if (at.y > high) {
            return engine::Vec2{at.x, high};
        }
        // Covers objects in view and also those that have dropped below the picture: nothing
        // points down at them.
        return std::nullopt;
    }
    const bool onLeft = at.x < left;
    const float x = onLeft ? left + margin + size * 0.5f : right - margin - size * 0.5f;
    // Beside the view the height follows the object within the limits. With the left edge at -8,
    // margin 0.2 and size 1, the marker's centre is at x = -7.3, so all of it stays inside.
    return engine::Vec2{x, std::clamp(at.y, low, high)};
}

void OffscreenMarkers::OnUpdate() {
    auto* camera = Object().GetComponent<engine::Camera>();
    engine::Engine& e = engine::Engine::Current();
    engine::Scene* scene = e.Scenes().Active();
    if (camera == nullptr || scene == nullptr) {
        return;
    }
    const engine::Camera::Viewport vp =
        camera->ViewportFor(e.GetRenderer().Width(), e.GetRenderer().Height());
    const engine::Vec2 half = camera->ShownHalfSize(vp);
    const engine::Vec2 centre = camera->ShownCentre();

    // What is out of sight first: the markers made below join the scene's roots.
    struct Mark {
        // Points at the falling object's own image name, so a mark must not be kept beyond this
        // update.
        const std::string* image;
        engine::Vec2 at;
    };
    std::vector<Mark> marks;
    for (const auto& root : scene->Roots()) {
        const engine::GameObject& o = *root;
        if (o.IsDestroyed() || !o.ActiveInHierarchy() ||
            !(o.CompareTag(tags::NormalBox) || o.CompareTag(tags::Bomb) || o.CompareTag(tags::Bonus))) {
            continue;
        }
        const auto* look = o.GetComponent<engine::Sprite>();
        const engine::Vec3 at = e.Physics().DrawPosition(o.GetTransform());
        if (look == nullptr || !look->visible) {
            continue;
        }
        if (const auto place =
                MarkerAt(centre, half, e.GetRenderer().Width(), e.GetRenderer().Height(), {at.x, at.y})) {
            marks.push_back({&look->image, *place});
        }
    }
    int used = 0;
    for (const Mark& m : marks) {
        // Slots are filled in order, so the pool grows by one empty handle at most per mark, and
        // the null check below fills it.
        if (used == static_cast<int>(pool.size())) {
            pool.emplace_back();
        }
        engine::GameObject* marker = pool[used].Get();
        if (marker == nullptr) { // new, or destroyed with the rest of a level's objects
            marker = &scene->CreateObject("Offscreen Marker");
            marker->AddComponent<engine::Sprite>("", engine::Vec2{size, size}, "Effects", 0);
            pool[used] = marker;
        }
        ++used;
        marker->GetTransform().SetLocalPosition({m.at.x, m.at.y, 0.0f});
        auto* s = marker->GetComponent<engine::Sprite>();
        // Set again each time, because a slot is not tied to one object: it may have shown a bomb
        // last frame and a crate now.
        s->image = *m.image;
        s->visible = true;
        s->color = {1.0f, 1.0f, 1.0f, 0.85f};
    }
    // Slots past the used ones are hidden rather than destroyed, ready for the next busy moment.
    for (int i = used; i < static_cast<int>(pool.size()); ++i) {
        if (engine::GameObject* marker = pool[i].Get()) {
            marker->GetComponent<engine::Sprite>()->visible = false;
        }
    }
    shown = used;
}

} // namespace game
