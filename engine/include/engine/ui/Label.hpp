#pragma once
// A UI text label, drawn inside its UiElement's rectangle.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

/// Where a line sits in its rectangle: against the left edge, centred, or against the right edge.
enum class TextAlign { Left, Center, Right };

/// A component drawn by its object's UiElement, over any Image of the same object.
class Label final : public Component {
public:
    Label() = default;
    /// A label of UTF-8 `text` with a line height of `fontSize` reference pixels.
    Label(std::string text, float fontSize) : text(std::move(text)), fontSize(fontSize) {}

    std::string text;                    ///< UTF-8 text
    float fontSize = 32.0f;              ///< line height in reference pixels, scaled by the control's scale
    Color color;                         ///< fill colour
    Color outline{0, 0, 0, 0.85f};       ///< outline colour (alpha 0: none)
    TextAlign align = TextAlign::Center; ///< horizontal placement; vertically it is always centred
};

} // namespace engine
