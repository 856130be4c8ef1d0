#pragma once
// A UI text label, drawn inside its UiElement's rectangle.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <string>

namespace engine {

enum class TextAlign { Left, Center, Right };

class Label final : public Component {
public:
    Label() = default;
    Label(std::string text, float fontSize) : text(std::move(text)), fontSize(fontSize) {}

    std::string text;              ///< UTF-8 text
    float fontSize = 32.0f;        ///< line height in reference pixels
    Color color;                   ///< fill colour
    Color outline{0, 0, 0, 0.85f}; ///< outline colour (alpha 0: none)
    TextAlign align = TextAlign::Center;
};

} // namespace engine
