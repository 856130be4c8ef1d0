/*
 * Renders strings to textures and keeps them in a map ordered by string, then pixel height. A
 * lookup tries the exact height first, then, unless exact mode is on, a nearby height to be drawn
 * scaled, and otherwise renders and makes room within the byte budget. The frame number advanced
 * by BeginFrame ties this together: it stamps each use, shows whether requests come in consecutive
 * frames and is handed to the eviction.
 */
#include "render/TextCache.hpp"

#include "render/CacheEviction.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {
void Free(TextCache::Text& t) {
    SDL_DestroyTexture(t.fill);
    SDL_DestroyTexture(t.outline);
}
} // namespace

// Must run while the renderer still exists, as SDL frees a renderer's textures along with it.
TextCache::~TextCache() {
    for (auto& [k, t] : texts) {
        Free(t);
    }
}

void TextCache::SetScaling(SDL_Texture* tex) const {
    if (tex != nullptr) {
        SDL_SetTextureScaleMode(tex, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
}

TextCache::Text TextCache::Render(const std::string& s, int px, bool wantOutline) {
    Text t;
    TTF_Font* font = fonts.Get(px, false);
    if (font == nullptr) {
        return t;
    }
    const SDL_Color white{255, 255, 255, 255};
    if (SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), white)) {
        t.fill = SDL_CreateTextureFromSurface(sdl, surf);
        SetScaling(t.fill);
        t.w = surf->w;
        t.h = surf->h;
        t.bytes += static_cast<size_t>(surf->pitch) * static_cast<size_t>(surf->h);
        SDL_FreeSurface(surf);
    }
    if (wantOutline) {
        if (TTF_Font* of = fonts.Get(px, true)) {
            t.outlinePx = TTF_GetFontOutline(of);
            if (SDL_Surface* surf = TTF_RenderUTF8_Blended(of, s.c_str(), white)) {
                t.outline = SDL_CreateTextureFromSurface(sdl, surf);
                SetScaling(t.outline);
                t.bytes += static_cast<size_t>(surf->pitch) * static_cast<size_t>(surf->h);
                SDL_FreeSurface(surf);
            }
        }
    }
    t.lastUsed = frame;
    t.px = px;
    return t;
}

void TextCache::BeginFrame() {
    ++frame;
    // With RestDraws at 3, a height last asked for in frame 10 is kept through 13 and dropped in
    // 14, so Settling does not stay true for an abandoned zoom.
    std::erase_if(wanted, [this](const auto& w) { return w.second.second + RestDraws < frame; });
}

// The same string at the nearest height already rendered (with an outline when one is wanted),
// counted as used; null when there is none.
TextCache::Text* TextCache::StandIn(const std::string& s, int px, bool wantOutline) {
    Text* best = nullptr;
    for (auto it = texts.lower_bound({s, 0}); it != texts.end() && it->first.first == s; ++it) {
        Text& t = it->second;
        if (t.fill == nullptr || (wantOutline && t.outline == nullptr)) {
            continue;
        }
        // A tie keeps the smaller height, which comes first in the map: for 22, 20 wins over 24.
        if (best == nullptr || std::abs(t.px - px) < std::abs(best->px - px)) {
            best = &t;
        }
    }
    if (best != nullptr) {
        best->lastUsed = frame;
    }
    return best;
}

// Counts a draw of a height not rendered yet; true once it has been asked for RestDraws draws in a row.
bool TextCache::AtRest(const std::pair<std::string, int>& key) {
    auto& [since, last] = wanted[key];
    // A skipped frame restarts the count, while several draws within one frame count once. Asked
    // for in frames 10, 11 and 12, a height is at rest in 12.
    if (since == 0 || last + 1 < frame) {
        since = frame;
    }
    last = frame;
    if (frame - since + 1 < RestDraws) {
        return false;
    }
    wanted.erase(key);
    return true;
}

TextCache::Text* TextCache::Get(const std::string& s, int px, bool wantOutline) {
    if (s.empty() || sdl == nullptr) {
        return nullptr;
    }
    auto key = std::make_pair(s, px);
    auto it = texts.find(key);
    if (it != texts.end() && (!wantOutline || it->second.outline != nullptr)) {
        it->second.lastUsed = frame;
        return &it->second;
    }
    if (!exact && (it == texts.end() || it->second.px != px)) {
        Text* near = StandIn(s, px, wantOutline);
        if (near != nullptr && !AtRest(key)) {
            return near;
        }
    }
    // Without this check, Render's empty result would be cached.
    if (fonts.Get(px, false) == nullptr) {
        return nullptr;
    }
    Text t = Render(s, px, wantOutline);
    if (it != texts.end()) {
        // Made again with its outline: the old one's pixels go, and it must not be evicted below.
        held -= std::min(held, it->second.bytes);
        Free(it->second);
        // Needed before the emplace below, which would leave an existing key's entry unchanged.
        texts.erase(it);
        freed = true;
    }
    if (EvictOldest(texts, held, t.bytes, budget, frame, Free) > 0) {
        freed = true;
        ReturnFreedMemory();
    }
    held += t.bytes;
    // Map nodes do not move, so the pointer survives later inserts, but not this entry's eviction
    // or remaking.
    return &texts.emplace(std::move(key), t).first->second;
}

bool TextCache::TakeFreed() {
    return std::exchange(freed, false);
}

} // namespace engine
