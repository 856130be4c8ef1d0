/*
 * Turns world coordinates into window pixels and back. The scale comes from PixelsPerUnit and the
 * middle of the view from ShownCentre, and both conversions use the two alike, so they undo each
 * other as long as the camera and viewport stay the same.
 */
#include "engine/render/Camera.hpp"

#include "engine/core/Engine.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

// A window of zero size still gives a 1 x 1 viewport.
Camera::Viewport Camera::ViewportFor(int windowW, int windowH) const {
    return {0, 0, std::max(1, windowW), std::max(1, windowH)};
}

float Camera::PixelsPerUnit(const Viewport& vp) const {
    const float w = static_cast<float>(std::max(1, vp.w));
    const float h = static_cast<float>(std::max(1, vp.h));
    const float half = zoomHalfHeight > 0.0f ? zoomHalfHeight : std::max(halfHeight, 0.001f);
    const float byHeight = h / (2.0f * half);
    const float byWidth = w / (2.0f * half * designAspect);
    // With half 5, designAspect 2 and an 800 x 600 window, byHeight is 60 and byWidth 40.
    // Unzoomed, the smaller keeps the whole design area in view; zoomed, this wide window takes 60
    // and lets the sides go.
    if (zoomHalfHeight > 0.0f) {
        return w >= h ? byHeight : byWidth;
    }
    return std::min(byHeight, byWidth);
}

Vec2 Camera::ShownHalfSize(const Viewport& vp) const {
    const float ppu = PixelsPerUnit(vp);
    return {static_cast<float>(vp.w) * 0.5f / ppu, static_cast<float>(vp.h) * 0.5f / ppu};
}

Vec2 Camera::ShownCentre() const {
    const Vec3 c = GetTransform().Position();
    return {c.x + shift.x + shake.x, c.y + shift.y + shake.y};
}

Vec2 Camera::WorldToScreen(Vec2 world, const Viewport& vp) const {
    const Vec2 c = ShownCentre();
    const float ppu = PixelsPerUnit(vp);
    // World y grows upwards and screen y downwards, hence the minus on y.
    return {static_cast<float>(vp.x) + static_cast<float>(vp.w) * 0.5f + (world.x - c.x) * ppu,
            static_cast<float>(vp.y) + static_cast<float>(vp.h) * 0.5f - (world.y - c.y) * ppu};
}

Vec2 Camera::ScreenToWorld(Vec2 screen, const Viewport& vp) const {
    const Vec2 c = ShownCentre();
    const float ppu = PixelsPerUnit(vp);
    return {c.x + (screen.x - static_cast<float>(vp.x) - static_cast<float>(vp.w) * 0.5f) / ppu,
            c.y - (screen.y - static_cast<float>(vp.y) - static_cast<float>(vp.h) * 0.5f) / ppu};
}

Camera* Camera::Main() {
    return Engine::Current().FindFirst<Camera>();
}

} // namespace engine
