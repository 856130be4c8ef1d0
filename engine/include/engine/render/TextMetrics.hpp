#pragma once
// Sizes of texts as the renderer draws them: the game's font through SDL_ttf, with or without a window,
// so layouts can fit captions to their buttons and keep world texts apart.

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace engine {

/// Owned by the Engine (Engine::Metrics); main thread only. Opens the font on first use.
class TextMetrics final {
public:
    TextMetrics() = default;
    /// Closes the font (and SDL_ttf, if it started it).
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    /// Width of one line of UTF-8 `text` at `fontSize` (its line height: UI reference pixels or world
    /// units; the answer is in the same unit). The outline, when drawn, comes on top (OutlineWidth).
    /// Without a usable font it answers an estimate, so layouts stay sane.
    float Width(const std::string& text, float fontSize);
    /// True when the font has a glyph for `codepoint`, so it is not drawn as an empty box. Without a
    /// usable font it answers true (nothing better is known).
    bool Draws(char32_t codepoint);
    /// The outline the renderer draws around outlined text, on each side, at `fontSize` (same unit).
    static float OutlineWidth(float fontSize) { return fontSize / 12.0f; }
    /// Width including the outline on both sides.
    float OutlinedWidth(const std::string& text, float fontSize) {
        return Width(text, fontSize) + 2.0f * OutlineWidth(fontSize);
    }

    /// The line height a label of `text` designed at `fontSize` is drawn at in a box `room` wide: the
    /// designed size, or smaller when the outlined text would run out of the box (as the renderer draws it).
    float FittedSize(const std::string& text, float fontSize, float room) {
        const float width = OutlinedWidth(text, fontSize);
        return width <= room || width <= 0.0f ? fontSize : fontSize * room / width;
    }

private:
    bool Open();
    TTF_Font* font = nullptr; // owned; opened at the first measure
    bool ttfStarted = false;
    bool failed = false;
};

} // namespace engine
