#include "render/TextCache.hpp"

#include "render/CacheEviction.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <utility>

namespace engine {

namespace {
constexpr size_t MaxTexts = 256;

void Free(TextCache::Text& t) {
    SDL_DestroyTexture(t.fill);
    SDL_DestroyTexture(t.outline);
}
} // namespace

TextCache::~TextCache() {
    for (auto& [k, t] : texts) {
        Free(t);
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
        t.w = surf->w;
        t.h = surf->h;
        SDL_FreeSurface(surf);
    }
    if (wantOutline) {
        if (TTF_Font* of = fonts.Get(px, true)) {
            t.outlinePx = TTF_GetFontOutline(of);
            if (SDL_Surface* surf = TTF_RenderUTF8_Blended(of, s.c_str(), white)) {
                t.outline = SDL_CreateTextureFromSurface(sdl, surf);
                SDL_FreeSurface(surf);
            }
        }
    }
    t.lastUsed = frame;
    return t;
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
    if (texts.size() >= MaxTexts) {
        EvictOlderHalf(texts, frame, Free);
        freed = true;
        it = texts.find(key);
    }
    if (fonts.Get(px, false) == nullptr) {
        return nullptr;
    }
    const Text t = Render(s, px, wantOutline);
    if (it != texts.end()) {
        freed = true;
        Free(it->second);
        it->second = t;
        return &it->second;
    }
    return &texts.emplace(std::move(key), t).first->second;
}

bool TextCache::TakeFreed() {
    return std::exchange(freed, false);
}

} // namespace engine
