/*
 * Opens the font on first request for a pixel size and keeps it until destruction. Outlined fonts
 * have their own map, because the outline is a setting of the TTF_Font itself.
 */
#include "engine/FontCache.hpp"

#include "engine/Assets.hpp"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine {

FontCache::~FontCache() {
    for (auto& [k, f] : fonts) {
        TTF_CloseFont(f);
    }
    for (auto& [k, f] : outlineFonts) {
        TTF_CloseFont(f);
    }
}

TTF_Font* FontCache::Get(int px, bool outline) {
    // One failed open ends the lookups for every size, so the message is not repeated each frame.
    if (failed) {
        return nullptr;
    }
    auto& cache = outline ? outlineFonts : fonts;
    auto it = cache.find(px);
    if (it != cache.end()) {
        return it->second;
    }
    const std::string path = Assets::FontFile().string();
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (f == nullptr) {
        std::fprintf(stderr, "cratefall: cannot open font %s: %s\n", path.c_str(), TTF_GetError());
        failed = true;
        return nullptr;
    }
    if (outline) {
        // The outline grows with the size: 48 px gives 4, while 10 px would give 0 and is raised
        // to 1.
        TTF_SetFontOutline(f, std::max(1, px / 12));
    }
    cache[px] = f;
    return f;
}

} // namespace engine
