#pragma once
// How the labels of a screen fit their boxes, measured in the font they are drawn with: a label whose
// text is longer than its box is drawn smaller (the renderer fits it), and below a share of its
// designed size it is hard to read.

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include <string>
#include <vector>

namespace game::test {

/// A translation drawn below this share of its designed size needs a shorter wording.
inline constexpr float ReadableShare = 0.7f;

/// One line for each visible label of the tree (or, with `shownOnly` false, each label that has a text,
/// shown yet or not) that is drawn below ReadableShare of its size to fit its box. `measured` counts the
/// labels looked at.
inline void TooSmallLabels(engine::GameObject& o, engine::TextMetrics& metrics, bool shownOnly,
                           std::vector<std::string>& found, int& measured) {
    if (shownOnly && !o.ActiveInHierarchy()) {
        return;
    }
    const auto* label = o.GetComponent<engine::Label>();
    const auto* element = o.GetComponent<engine::UiElement>();
    if (label != nullptr && element != nullptr && !label->text.empty() && label->color.a > 0.0f) {
        ++measured;
        const float room = element->CanvasRect().size.x;
        const float drawn = metrics.FittedSize(label->text, label->fontSize, room);
        if (drawn < label->fontSize * ReadableShare) {
            found.push_back("\"" + label->text + "\" is drawn at " + std::to_string(drawn) + " of its " +
                            std::to_string(label->fontSize) + " px to fit " + std::to_string(room) + " px");
        }
    }
    for (engine::Transform* child : o.GetTransform().Children()) {
        TooSmallLabels(child->Object(), metrics, shownOnly, found, measured);
    }
}

} // namespace game::test
