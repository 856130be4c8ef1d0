/*
 * Creates scene objects with their components already attached and returns references, so that
 * builders can nest calls and go on adjusting the result. MakeUi is the base of the interface
 * helpers: MakeButton combines it with AddImage and AddLabel and works out where icon and caption
 * go. CalmMotion and ShareCaptionSize are finishing passes that change what exists at the time of
 * the call, so they belong after the states or buttons have been added.
 */
#include "game/scenes/SceneKit.hpp"

#include "engine/core/Engine.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/flow/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace game::kit {

engine::Camera& MakeCamera(engine::Scene& scene, engine::Vec3 position, float halfHeight,
                           engine::Color clear) {
    engine::GameObject& o = scene.CreateObject("Main Camera");
    o.GetTransform().SetLocalPosition(position);
    auto& cam = o.AddComponent<engine::Camera>();
    cam.halfHeight = halfHeight;
    cam.clearColor = clear;
    return cam;
}

engine::GameObject& MakeSprite(engine::Scene& scene, const std::string& name, const std::string& image,
                               engine::Vec2 size, engine::Vec3 position, const std::string& layer,
                               int order) {
    engine::GameObject& o = scene.CreateObject(name);
    o.GetTransform().SetLocalPosition(position);
    o.AddComponent<engine::Sprite>(image, size, layer, order);
    return o;
}

// The canvas element takes no presses itself, so its empty areas do not catch them.
engine::GameObject& MakeCanvas(engine::Scene& scene, const std::string& name) {
    engine::GameObject& o = scene.CreateObject(name);
    auto& e = o.AddComponent<engine::UiElement>();
    e.stretch = true;
    e.raycastTarget = false;
    return o;
}

// The offset lives in the transform, while anchor and size go to the UiElement; moving the element
// later means changing the transform's local position.
engine::GameObject& MakeUi(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                           engine::Vec2 offset, engine::Vec2 size) {
    engine::GameObject& o = parent.CreateChild(name);
    o.GetTransform().SetLocalPosition({offset.x, offset.y, 0.0f});
    o.AddComponent<engine::UiElement>(anchor, size);
    return o;
}

engine::GameObject& MakeStretched(engine::GameObject& parent, const std::string& name) {
    engine::GameObject& o = parent.CreateChild(name);
    o.AddComponent<engine::UiElement>().stretch = true;
    return o;
}

engine::Image& AddImage(engine::GameObject& ui, const std::string& sprite, engine::Color color) {
    auto& img = ui.AddComponent<engine::Image>(sprite);
    img.color = color;
    return img;
}

engine::Label& AddLabel(engine::GameObject& ui, const std::string& text, float fontSize,
                        engine::Color color) {
    // This switches off presses for the whole element, so text for something pressable belongs on
    // a child, as MakeButton does with its caption.
    if (auto* e = ui.GetComponent<engine::UiElement>()) {
        e->raycastTarget = false;
    }
    auto& label = ui.AddComponent<engine::Label>(text, fontSize);
    label.color = color;
    label.outline = {Ink.r, Ink.g, Ink.b, 0.9f};
    return label;
}

engine::GameObject& MakeButton(engine::GameObject& parent, const std::string& name, engine::Vec2 anchor,
                               engine::Vec2 offset, engine::Vec2 size, const std::string& sprite,
                               const std::string& caption, std::function<void()> onClick,
                               const std::string& icon) {
    engine::GameObject& b = MakeUi(parent, name, anchor, offset, size);
    AddImage(b, sprite).preserveAspect = false;
    auto& button = b.AddComponent<engine::Button>();
    // An empty function is allowed and leaves the button without a handler.
    if (onClick) {
        button.OnClick(std::move(onClick));
    }
    // The icon sits at the left end; the caption fills what is left, clear of the rounded rims.
    const float side = std::min(size.x, size.y) * 0.62f;
    // With a caption the icon moves to the left end, without one it is centred. On a 300 by 100
    // button with both, the icon is 62 wide and centred at -95.
    const float iconX = caption.empty() ? 0.0f : -size.x * 0.5f + size.y * 0.55f;
    if (!icon.empty()) {
        engine::GameObject& i = MakeUi(b, "Icon", {0.5f, 0.5f}, {iconX, size.y * 0.03f}, {side, side});
        AddImage(i, icon);
        i.GetComponent<engine::UiElement>()->raycastTarget = false;
    }
    if (!caption.empty()) {
        const float rim = size.y * 0.25f;
        // In that 300 by 100 example the caption runs from -95 + 31 + 10 = -54 to 150 - 25 = 125,
        // so it has 179 of room. With an icon, a button must be wider than about 1.21 times its
        // height or no room remains.
        const float left = icon.empty() ? -size.x * 0.5f + rim : iconX + side * 0.5f + size.y * 0.1f;
        const float right = size.x * 0.5f - rim;
        const float room = right - left;
        // Widths grow in proportion to the font size: take the size that fills the room, capped by
        // the button's height. Measured in the font the label is drawn with, outline included.
        const float widthPerPixel =
            engine::Engine::Current().Metrics().OutlinedWidth(caption, 100.0f) / 100.0f;
        // A 220 by 88 button without an icon has 176 of room and a cap of 36.96; a caption 5 wide
        // per font pixel gets 176 / 5 = 35.2.
        const float fontSize = std::min(size.y * 0.42f, room / widthPerPixel);
        // The child's name matters: ShareCaptionSize and the settings panel's ValueButton find the
        // label by "Caption".
        engine::GameObject& c =
            MakeUi(b, "Caption", {0.5f, 0.5f}, {(left + right) * 0.5f, size.y * 0.04f}, {room, size.y});
        AddLabel(c, caption, fontSize);
    }
    return b;
}

void CalmMotion(engine::Animator& anim) {
    // The setting is read once per call, and the old scales are overwritten, so a later change of
    // the setting does not reach an animator already treated here.
    if (!Settings::ReducedMotion()) {
        return;
    }
    for (engine::AnimState& state : anim.states) {
        // A state that fades holds still at its resting size while it fades; one that only zooms
        // shows its end at once.
        const bool fades = std::any_of(state.keys.begin(), state.keys.end(),
                                       [](const engine::AnimKey& k) { return k.opacity.has_value(); });
        std::optional<engine::Vec3> still;
        for (const engine::AnimKey& key : state.keys) {
            if (!key.localScale) {
                continue;
            }
            // Without a fade each scaled key replaces the one before, so the last wins. With a
            // fade the scale nearest 1 wins, judged by x alone: 0.7, 1.06, 1.0 ends at 1.0, and
            // 1.0, 0.6 stays at 1.0. A tie keeps the earlier key.
            if (!fades || !still || std::abs(key.localScale->x - 1.0f) < std::abs(still->x - 1.0f)) {
                still = key.localScale;
            }
        }
        // Keys without a scale stay without one, and times and opacities are untouched, so the
        // state lasts as long as before.
        for (engine::AnimKey& key : state.keys) {
            if (key.localScale) {
                key.localScale = still;
            }
        }
    }
}

void ShareCaptionSize(engine::GameObject& panel) {
    std::vector<engine::Label*> captions;
    // A std::function held by reference lets the lambda call itself down the tree. Buttons without
    // a "Caption" child add nothing to the list.
    std::function<void(engine::GameObject&)> collect = [&](engine::GameObject& o) {
        if (o.GetComponent<engine::Button>() != nullptr) {
            if (engine::GameObject* c = o.FindChild("Caption")) {
                if (auto* label = c->GetComponent<engine::Label>()) {
                    captions.push_back(label);
                }
            }
        }
        for (engine::Transform* child : o.GetTransform().Children()) {
            collect(child->Object());
        }
    };
    collect(panel);
    // With no captions this stays at the largest float, but the loop that would apply it then has
    // nothing to visit.
    float smallest = std::numeric_limits<float>::max();
    for (const engine::Label* label : captions) {
        smallest = std::min(smallest, label->fontSize);
    }
    for (engine::Label* label : captions) {
        label->fontSize = smallest;
    }
}

} // namespace game::kit
