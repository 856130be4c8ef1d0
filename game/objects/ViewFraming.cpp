#include "game/objects/ViewFraming.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Eases the widening in and out, so the picture neither starts nor stops with a jolt.
float Eased(float wide) {
    const float t = std::clamp(wide, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

engine::Vec2 ViewFraming::CoverSize(engine::Vec2 art, engine::Vec2 shownHalf) {
    if (art.x <= 0.0f || art.y <= 0.0f) {
        return art;
    }
    const float k = std::max({1.0f, 2.0f * shownHalf.x / art.x, 2.0f * shownHalf.y / art.y});
    return {art.x * k, art.y * k};
}

float ViewFraming::StackTop(const engine::GameObject& o, bool drawn) {
    float top = -1.0e6f;
    if (const auto* s = o.GetComponent<engine::Sprite>(); s != nullptr && s->visible) {
        const engine::Vec3 at = drawn ? engine::Engine::Current().Physics().DrawPosition(o.GetTransform())
                                      : o.GetTransform().Position();
        const engine::Vec3 scale = o.GetTransform().LossyScale();
        top = at.y + s->size.y * std::abs(scale.y) * (1.0f - s->pivot.y);
    }
    for (const engine::Transform* child : o.GetTransform().Children()) {
        top = std::max(top, StackTop(child->Object(), drawn));
    }
    return top;
}

float ViewFraming::ZoomAt(const engine::Camera& camera, float wide) const {
    const float rest = restZoom >= 0.0f ? restZoom : camera.zoomHalfHeight;
    if (rest <= 0.0f) {
        return rest;
    }
    return rest + (std::max(rest, camera.halfHeight) - rest) * Eased(wide);
}

ViewFraming::Picture ViewFraming::PictureFor(int windowW, int windowH, float characterX,
                                             float stackTop) const {
    return PictureAt(windowW, windowH, characterX, stackTop, widened);
}

ViewFraming::Picture ViewFraming::PictureAt(int windowW, int windowH, float characterX, float stackTop,
                                            float wide) const {
    const auto* camera = Object().GetComponent<engine::Camera>();
    const engine::Vec3 eye = GetTransform().Position();
    if (camera == nullptr) {
        return {{eye.x, eye.y}, {}};
    }
    engine::Camera view;
    view.halfHeight = camera->halfHeight;
    view.designAspect = camera->designAspect;
    view.zoomHalfHeight = ZoomAt(*camera, wide);
    const engine::Vec2 half = view.ShownHalfSize(view.ViewportFor(windowW, windowH));
    engine::Vec2 shift{};
    const float slack = fieldHalfWidth - half.x;
    if (slack > 0.0f) {
        shift.x = std::clamp(characterX - eye.x, -slack, slack);
    }
    if (half.y < camera->halfHeight) {
        // Widening, the ground's share moves to the one the design view has, so the picture arrives
        // at the design view's place without a jump.
        const float designShare = (groundTop - (eye.y - camera->halfHeight)) / (2.0f * camera->halfHeight);
        const float share = groundShare + (designShare - groundShare) * Eased(wide);
        const float bottom = groundTop - share * 2.0f * half.y;
        shift.y = bottom + half.y - eye.y;
        // A tall stack lifts the picture so that its top crate stays in sight, under the HUD.
        const float inset = topInset * engine::CanvasMetrics::Scale(windowW, windowH) * 2.0f * half.y /
                            static_cast<float>(std::max(1, windowH));
        const float over = stackTop + 0.25f - (eye.y + shift.y + half.y - inset);
        const float room = camera->halfHeight - half.y - shift.y; // up to the design view's top
        shift.y += std::clamp(over, 0.0f, std::max(0.0f, room));
    }
    return {{eye.x + shift.x, eye.y + shift.y}, half};
}

// The closer picture may lift for a stack only while the grass line stays above its bottom edge
// by `spare` of the ground's share: lifted further, the character would walk under the controls.
bool ViewFraming::FitsClose(int windowW, int windowH, float characterX, float stackTop, float spare) const {
    const Picture close = PictureAt(windowW, windowH, characterX, stackTop, 0.0f);
    if (close.half.y <= 0.0f) {
        return true;
    }
    const float bottom = close.centre.y - close.half.y;
    const float lifted = bottom - (groundTop - groundShare * 2.0f * close.half.y);
    return lifted <= groundShare * 2.0f * close.half.y * (1.0f - spare);
}

void ViewFraming::OnStart() {
    if (const auto* camera = Object().GetComponent<engine::Camera>()) {
        restZoom = camera->zoomHalfHeight;
    }
    // The scenery's design sizes and places, which every frame's fit starts from.
    if (engine::GameObject* b = Background.Get()) {
        if (const auto* s = b->GetComponent<engine::Sprite>()) {
            backgroundSize = s->size;
        }
        backgroundAt = b->GetTransform().LocalPosition();
    }
    if (engine::GameObject* g = Ground.Get()) {
        if (const auto* s = g->GetComponent<engine::Sprite>()) {
            groundSize = s->size;
        }
        groundAt = g->GetTransform().LocalPosition();
    }
    Frame();
}

void ViewFraming::OnUpdate() {
    Frame();
}

void ViewFraming::Frame() {
    auto* camera = Object().GetComponent<engine::Camera>();
    if (camera == nullptr) {
        return;
    }
    engine::Engine& e = engine::Engine::Current();
    const engine::Vec3 eye = GetTransform().Position();
    const CharacterController* me = CharacterController::Instance();
    // Without a character the picture rests where the camera is, over the ground.
    const float x = me != nullptr ? e.Physics().DrawPosition(me->GetTransform()).x : eye.x;
    const float top = me != nullptr ? StackTop(me->Object(), true) : -1.0e6f;
    const int w = e.GetRenderer().Width();
    const int h = e.GetRenderer().Height();
    if (restZoom > 0.0f && restZoom < camera->halfHeight) {
        // Widen once the closer picture cannot hold the stack with the character's feet in sight;
        // come back only when it holds it with a crate's height to spare, so one landing or one
        // blast does not make it swing.
        if (!wide && !FitsClose(w, h, x, top, 0.6f)) {
            wide = true;
        } else if (wide && FitsClose(w, h, x, top + 0.45f, 0.6f)) {
            wide = false;
        }
        const float step = widenSeconds > 0.0f ? engine::Time::DeltaTime() / widenSeconds : 1.0f;
        widened = std::clamp(widened + (wide ? step : -step), 0.0f, 1.0f);
        camera->zoomHalfHeight = ZoomAt(*camera, widened);
    }
    const Picture shown = PictureFor(w, h, x, top);
    const engine::Vec2 half = shown.half;
    const engine::Vec2 centre = shown.centre;
    camera->shift = {centre.x - eye.x, centre.y - eye.y};

    if (engine::GameObject* b = Background.Get()) {
        if (auto* s = b->GetComponent<engine::Sprite>()) {
            s->size = CoverSize(backgroundSize, half);
            // At its design size the backdrop stays put; grown, it is centred on the picture.
            const bool grown = s->size.x > backgroundSize.x;
            b->GetTransform().SetLocalPosition(grown ? engine::Vec3{centre.x, centre.y, backgroundAt.z}
                                                     : backgroundAt);
        }
    }
    if (engine::GameObject* g = Ground.Get()) {
        if (auto* s = g->GetComponent<engine::Sprite>()) {
            const float top = groundAt.y + groundSize.y * 0.5f;
            const float bottom = std::min(top - groundSize.y, centre.y - half.y - 0.05f);
            const float width = std::max(groundSize.x, 2.0f * half.x + 0.1f);
            const float x = width > groundSize.x ? centre.x : groundAt.x;
            s->size = {width, top - bottom};
            g->GetTransform().SetLocalPosition({x, (top + bottom) * 0.5f, groundAt.z});
        }
    }
}

} // namespace game
