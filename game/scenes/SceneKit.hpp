#pragma once
// Small building blocks the scene builders share: cameras, sprites, UI panels, labels and buttons.

#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"

#include <functional>
#include <string>
#include <utility>

namespace game::kit {

/// Palette of the game's interface.
inline constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr engine::Color Cream{1.0f, 0.96f, 0.86f, 1.0f};
inline constexpr engine::Color Gold{1.0f, 0.84f, 0.25f, 1.0f};
inline constexpr engine::Color Ink{0.12f, 0.1f, 0.16f, 1.0f};
inline constexpr engine::Color Shade{0.05f, 0.04f, 0.1f, 0.55f};

/// A camera at `position` showing `halfHeight` world units above and below it.
engine::Camera& MakeCamera(engine::Scene& scene, engine::Vec3 position, float halfHeight,
                           engine::Color clear);

/// A top-level object with a sprite.
engine::GameObject& MakeSprite(engine::Scene& scene, const std::string& name, const std::string& image,
                               engine::Vec2 size, engine::Vec3 position, const std::string& layer, int order);

/// The root of a scene's interface: fills the canvas (the whole window, as the world).
engine::GameObject& MakeCanvas(engine::Scene& scene, const std::string& name = "Canvas");

/// A UI element under `parent`: anchored at `anchor` (0..1 of the parent), centred at `offset`
/// reference pixels from it, `size` reference pixels large.
engine::GameObject& MakeUi(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                           engine::Vec2 offset, engine::Vec2 size);

/// A UI element that fills its parent, e.g. a dimming layer behind a panel.
engine::GameObject& MakeStretched(engine::GameObject& parent, const std::string& name);

/// An image on a UI element.
engine::Image& AddImage(engine::GameObject& ui, const std::string& sprite, engine::Color color = White);

/// A text label on a UI element (does not take presses).
engine::Label& AddLabel(engine::GameObject& ui, const std::string& text, float fontSize,
                        engine::Color color = White);

/// A button: an image with an optional caption and icon, calling `onClick`. The caption takes the
/// largest size (up to 0.42 of the height) at which its measured width fits between the icon and
/// the rounded rims.
engine::GameObject& MakeButton(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                               engine::Vec2 offset, engine::Vec2 size, const std::string& sprite,
                               const std::string& caption, std::function<void()> onClick,
                               const std::string& icon = "");

/// A click handler that calls `op` on `target` with `args` while `target` lives, through a weak handle,
/// and does nothing once it is gone: `kit::Bind(pause, &PauseControl::PauseGame)`.
template <class T, class Op, class... Args> std::function<void()> Bind(T& target, Op op, Args... args) {
    return [handle = engine::Handle<T>(&target), op, args...] {
        if (T* t = handle.Get()) {
            std::invoke(op, *t, args...);
        }
    };
}

/// When the player asked for reduced motion: every tween of `anim` keeps the scale its state ends
/// at, so panels appear and go without a bounce or a zoom (their fades stay). Otherwise nothing.
void CalmMotion(engine::Animator& anim);

/// Gives the captions of every button under `panel` one size: the smallest, which fits every button.
void ShareCaptionSize(engine::GameObject& panel);

} // namespace game::kit
