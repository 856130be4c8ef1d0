#include "engine/render/TextMetrics.hpp"

#include "engine/platform/Assets.hpp"

#include <SDL2/SDL_ttf.h>

#include <cstdio>

namespace engine {

namespace {
// Measured at a large size and scaled: widths grow in proportion to the size, hinting aside.
constexpr int MeasureSize = 128;
// Bold capitals and digits of the game's font run about this wide, for when no font can be opened.
constexpr float EstimatedEmPerChar = 0.78f;
} // namespace

TextMetrics::~TextMetrics() {
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
    if (ttfStarted) {
        TTF_Quit(); // counted: the renderer's own start stays
    }
}

bool TextMetrics::Open() {
    if (font != nullptr || failed) {
        return font != nullptr;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "cratefall: cannot measure texts (%s); sizes are estimated\n", TTF_GetError());
        failed = true;
        return false;
    }
    ttfStarted = true;
    const std::string path = Assets::FontFile().string();
    font = TTF_OpenFont(path.c_str(), MeasureSize);
    if (font == nullptr) {
        std::fprintf(stderr, "cratefall: cannot open font %s to measure texts: %s\n", path.c_str(),
                     TTF_GetError());
        failed = true;
        return false;
    }
    return true;
}

bool TextMetrics::Draws(char32_t codepoint) {
    return !Open() || TTF_GlyphIsProvided32(font, codepoint) != 0;
}

float TextMetrics::Width(const std::string& text, float fontSize) {
    if (text.empty() || fontSize <= 0.0f) {
        return 0.0f;
    }
    int w = 0;
    if (!Open() || TTF_SizeUTF8(font, text.c_str(), &w, nullptr) != 0) {
        return EstimatedEmPerChar * fontSize * static_cast<float>(text.size());
    }
    return static_cast<float>(w) * fontSize / static_cast<float>(MeasureSize);
}

} // namespace engine
