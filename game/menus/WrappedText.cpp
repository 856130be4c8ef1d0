#include "game/menus/WrappedText.hpp"

#include "engine/core/Engine.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Label.hpp"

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
    if (from == nullptr || lines.empty() || (!first && from->text == shown)) {
        return;
    }
    first = false;
    shown = from->text;
    const engine::Label* firstLine = lines.front().Get();
    const std::vector<std::string> broken =
        Wrap(shown, firstLine != nullptr ? firstLine->fontSize : 32.0f, width);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (engine::Label* line = lines[i].Get()) {
            line->text = i < broken.size() ? broken[i] : "";
        }
    }
}

} // namespace game
