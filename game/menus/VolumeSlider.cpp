/*
 * Turns the pointer's place on a bar into a percent and passes it to the settings panel. Pressing
 * starts a drag, each update follows it, and letting go sends the last value to be stored.
 */
#include "game/menus/VolumeSlider.hpp"

#include "engine/core/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/menus/SettingsPanel.hpp"

#include <algorithm>
#include <cmath>

namespace game {

int VolumeSlider::PercentAt(float x, float left, float right) {
    // A bar without width would divide by zero below.
    if (right <= left) {
        return 0;
    }
    // On a bar from 100 to 300, x = 250 gives 0.75 and so 75, while x = 310 is held at 1 and gives
    // 100.
    const float f = std::clamp((x - left) / (right - left), 0.0f, 1.0f);
    return static_cast<int>(std::lround(f * 100.0f));
}

void VolumeSlider::OnPointerDown() {
    dragging = true;
    Follow(false);
}

void VolumeSlider::OnPointerUp() {
    // A release without a press on this bar stores nothing.
    if (dragging) {
        dragging = false;
        Follow(true);
    }
}

void VolumeSlider::OnUpdate() {
    if (dragging) {
        Follow(false);
    }
}

void VolumeSlider::Follow(bool store) {
    const auto* element = Object().GetComponent<engine::UiElement>();
    engine::Engine& engine = engine::Engine::Current();
    const engine::Vec2 at = engine.GetInput().LastPointer();
    if (element == nullptr || at.x < 0.0f) {
        return;
    }
    const engine::Renderer& r = engine.GetRenderer();
    // The pointer is brought into canvas units, the same ones CanvasRect uses, before the two are
    // compared.
    const engine::Vec2 p = engine::CanvasMetrics::ToCanvas(at, r.Width(), r.Height());
    const engine::Rect rect = element->CanvasRect();
    const int percent =
        PercentAt(p.x, rect.center.x - rect.size.x * 0.5f, rect.center.x + rect.size.x * 0.5f);
    // A pointer held still costs nothing more, but a release passes even when the percent is
    // unchanged, since until then it was heard and not stored.
    if (!store && percent == shown) {
        return;
    }
    shown = percent;
    if (engine::Image* fill = Fill.Get()) {
        fill->fillAmount = static_cast<float>(percent) / 100.0f;
    }
    if (SettingsPanel* panel = SettingsPanel::Instance()) {
        panel->SetVolume(Music, percent, store);
    }
}

} // namespace game
