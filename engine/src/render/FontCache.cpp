/*
 * Keeps one SDL_ttf font open and reshapes it on demand, so the pointer handed out is shared and
 * has the size and outline of the latest successful call.
 */
#include "render/FontCache.hpp"

#include "engine/platform/Assets.hpp"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine {

FontCache::~FontCache() {
    if (font != nullptr) {
        TTF_CloseFont(font);
    }
}

int FontCache::OutlineFor(int px) {
    // Integer division: 30 px gives 2 and 11 px gives 0, which the floor of 1 lifts so an outline
    // never vanishes.
    return std::max(1, px / 12);
}

TTF_Font* FontCache::Get(int px, bool outline) {
    if (failed) {
        return nullptr;
    }
    if (font == nullptr) {
        const std::string path = Assets::FontFile().string();
        font = TTF_OpenFont(path.c_str(), px);
        if (font == nullptr) {
            std::fprintf(stderr, "cratefall: cannot open font %s: %s\n", path.c_str(), TTF_GetError());
            failed = true;
            return nullptr;
        }
        size = px;
    }
    if (px != size) {
        if (TTF_SetFontSize(font, px) != 0) {
            std::fprintf(stderr, "cratefall: cannot size the font to %d pixels: %s\n", px, TTF_GetError());
            return nullptr;
        }
        // Recorded only after success, so a failed resize is tried again next time.
        size = px;
    }
    const int wanted = outline ? OutlineFor(px) : 0;
    if (wanted != outlinePx) {
        TTF_SetFontOutline(font, wanted);
        outlinePx = wanted;
    }
    return font;
}

} // namespace engine
