#include "engine/render/Camera.hpp"

#include "engine/core/Engine.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

Camera::Viewport Camera::ViewportFor(int windowW, int windowH) const {
    const float w = static_cast<float>(std::max(1, windowW));
    const float h = static_cast<float>(std::max(1, windowH));
    if (w / h > designAspect) {
        const int vw = static_cast<int>(std::lround(h * designAspect));
        return {(windowW - vw) / 2, 0, vw, windowH};
    }
    const int vh = static_cast<int>(std::lround(w / designAspect));
    return {0, (windowH - vh) / 2, windowW, vh};
}

Vec2 Camera::WorldToScreen(Vec2 world, const Viewport& vp) const {
    const Vec3 c = GetTransform().Position() + Vec3{shake.x, shake.y, 0.0f};
    const float ppu = PixelsPerUnit(vp);
    return {static_cast<float>(vp.x) + static_cast<float>(vp.w) * 0.5f + (world.x - c.x) * ppu,
            static_cast<float>(vp.y) + static_cast<float>(vp.h) * 0.5f - (world.y - c.y) * ppu};
}

Vec2 Camera::ScreenToWorld(Vec2 screen, const Viewport& vp) const {
    const Vec3 c = GetTransform().Position() + Vec3{shake.x, shake.y, 0.0f};
    const float ppu = PixelsPerUnit(vp);
    return {c.x + (screen.x - static_cast<float>(vp.x) - static_cast<float>(vp.w) * 0.5f) / ppu,
            c.y - (screen.y - static_cast<float>(vp.y) - static_cast<float>(vp.h) * 0.5f) / ppu};
}

Camera* Camera::Main() {
    return Engine::Current().FindFirst<Camera>();
}

} // namespace engine
