/*
 * Builds the basic pieces of the service's screens as objects with image, label and button
 * components. Fills and labels are taken out of hit testing, so a press on them goes to what lies
 * beneath.
 */
#include "gameservice/ScreenKit.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiElement.hpp"

namespace sdk::gameservice::kit {

void Fill(engine::GameObject& ui, engine::Color color) {
    auto& image = ui.AddComponent<engine::Image>();
    image.color = color;
    image.preserveAspect = false;
    // The element is used without a null check, so `ui` must have one by now.
    ui.GetComponent<engine::UiElement>()->raycastTarget = false;
}

engine::Label& Text(engine::GameObject& parent, const char* name, engine::Vec2 anchor, engine::Vec2 offset,
                    engine::Vec2 size, const std::string& text, float fontSize, engine::Color color,
                    engine::TextAlign align) {
    engine::GameObject& o = Ui(parent, name, anchor, offset, size);
    o.GetComponent<engine::UiElement>()->raycastTarget = false;
    auto& label = o.AddComponent<engine::Label>(text, fontSize);
    label.color = color;
    label.outline = {0, 0, 0, 0};
    label.align = align;
    return label;
}

engine::GameObject& Button(engine::GameObject& parent, const char* name, engine::Vec2 anchor,
                           engine::Vec2 offset, engine::Vec2 size, const std::string& caption,
                           engine::Color back, engine::Color ink, std::function<void()> onClick) {
    engine::GameObject& o = Ui(parent, name, anchor, offset, size);
    auto& image = o.AddComponent<engine::Image>();
    image.color = back;
    image.preserveAspect = false;
    o.AddComponent<engine::Button>(std::move(onClick));
    // The caption scales with the button: at 160 by 60 it gets a width of 144, 8 free on each
    // side, and a font size of 25.2.
    Text(o, "Caption", {0.5f, 0.5f}, {0.0f, 0.0f}, {size.x - 16.0f, size.y}, caption, size.y * 0.42f, ink);
    return o;
}

engine::GameObject& Card(engine::GameObject& layer, engine::Vec2 size) {
    // The image is added directly rather than through Fill, which would switch off the layer's
    // `raycastTarget`; here that setting is left as it was.
    auto& dim = layer.AddComponent<engine::Image>();
    dim.color = {0.03f, 0.03f, 0.08f, 0.72f};
    dim.preserveAspect = false;
    engine::GameObject& card = Ui(layer, "Card", {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    Fill(card, CardColor);
    return card;
}

} // namespace sdk::gameservice::kit
