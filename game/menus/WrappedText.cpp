/*
 * Breaks a source label's text into lines and spreads them over a fixed set of labels, redoing the
 * work when the text changes. Too many lines first lead to a smaller font, then to joining the
 * last ones.
 */
#include "game/menus/WrappedText.hpp"

#include "engine/core/Engine.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Label.hpp"

#include <algorithm>
#include <sstream>

namespace game {

std::vector<std::string> WrappedText::Wrap(const std::string& text, float fontSize, float width) {
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    std::vector<std::string> out;
    std::istringstream words(text);
    std::string word;
    std::string line;
    while (words >> word) {
        const std::string longer = line.empty() ? word : line + " " + word;
        // An empty line takes any word, so a word that is too wide doesn't push out a blank line
        // before it.
        if (!line.empty() && metrics.Width(longer, fontSize) > width) {
            out.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) {
        out.push_back(line);
    }
    return out;
}

void WrappedText::OnUpdate() {
    const engine::Label* from = source.Get();
    // `first` lets an empty source text through once, which clears whatever the line labels held.
    // Later, a change of `width` alone doesn't break the text anew.
    if (from == nullptr || lines.empty() || (!first && from->text == shown)) {
        return;
    }
    first = false;
    shown = from->text;
    // Read once, before the labels' sizes are overwritten below; reading it again would shrink
    // each new text from the last one's size.
    if (designed <= 0.0f) {
        const engine::Label* firstLine = lines.front().Get();
        designed = firstLine != nullptr ? firstLine->fontSize : 32.0f;
    }
    float size = designed;
    std::vector<std::string> broken = Wrap(shown, size, width);
    // Each step sets the text a tenth smaller; at the smallest the last line takes what is left.
    while (broken.size() > lines.size() && size > designed * SmallestShare) {
        // From 30 the sizes run 27, 24.3, 21.87, 19.68 and then 18, the floor at which the loop
        // stops.
        size = std::max(size * 0.9f, designed * SmallestShare);
        broken = Wrap(shown, size, width);
    }
    while (broken.size() > lines.size() && broken.size() >= 2) {
        broken[broken.size() - 2] += " " + broken.back();
        broken.pop_back();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (engine::Label* line = lines[i].Get()) {
            // Labels beyond the last line are emptied, so a shorter text leaves no old words
            // behind.
            line->text = i < broken.size() ? broken[i] : "";
            line->fontSize = size;
        }
    }
}

} // namespace game
