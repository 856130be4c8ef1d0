#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <string>
#include <vector>

namespace engine {
class Label;
} // namespace engine

namespace game {

/// Shows a long text label on several lines: the source label holds the whole text (and is not
/// drawn); the line labels show it broken between words to fit `width` reference pixels. A text that
/// needs more lines than there are (a longer translation) is set smaller until it fits, never cut.
class WrappedText final : public engine::Component {
public:
    engine::Handle<engine::Label> source;             ///< holds the text; drawn fully transparent
    std::vector<engine::Handle<engine::Label>> lines; ///< top line first
    float width = 600.0f;                             ///< widest line, in reference pixels

    /// Breaks `text` into lines no wider than `width` at `fontSize` (a word wider than that gets a line
    /// of its own).
    static std::vector<std::string> Wrap(const std::string& text, float fontSize, float width);

    void OnUpdate() override;

    /// The smallest share of the lines' own size a text is set at to fit them all.
    static constexpr float SmallestShare = 0.6f;

private:
    std::string shown;
    bool first = true;
    float designed = 0.0f; // the lines' font size as built
};

} // namespace game
