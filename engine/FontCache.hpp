#pragma once
// The game's font at each pixel size the renderer draws text at, plain or outlined. A font that
// cannot be opened is reported once; texts are then skipped.

#include <map>

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontCache final {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The font at `px` pixels, with its outline on when `outline`; null if it cannot be opened.
    TTF_Font* Get(int px, bool outline);

private:
    std::map<int, TTF_Font*> fonts;
    std::map<int, TTF_Font*> outlineFonts;
    bool failed = false;
};

} // namespace engine
