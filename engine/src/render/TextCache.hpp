#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/TextCache.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// The renderer's texts: each string rendered once per pixel size into a white texture (and an
// outline texture when asked for), tinted when drawn.

#include "render/FontCache.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class TextCache final {
public:
    struct Text {
        SDL_Texture* fill = nullptr;
        SDL_Texture* outline = nullptr;
        int w = 0, h = 0, outlinePx = 0;
        unsigned long long lastUsed = 0;
        size_t bytes = 0; ///< pixels held by both textures
    };

    /// What the texts may hold in pixels unless told otherwise: a small share of a weak phone's memory.
    static constexpr size_t DefaultBudget = size_t{8} << 20;

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The renderer that owns the textures (none: nothing is made).
    void SetRenderer(SDL_Renderer* renderer) { sdl = renderer; }
    /// Starts a frame: what is used from now on counts as used in it.
    void BeginFrame() { ++frame; }
    /// `s` at a line height of `px`, with its outline when `wantOutline`; null for an empty string
    /// or without a font.
    Text* Get(const std::string& s, int px, bool wantOutline);
    /// True (once) when textures were freed since the last call: their addresses may come back.
    bool TakeFreed();
    /// Bounds the pixels held (bytes); the texts unused longest go first. This frame's stay, even over it.
    void SetBudget(size_t bytes) { budget = bytes; }
    /// Bytes of pixels held now.
    size_t Bytes() const { return held; }

private:
    Text Render(const std::string& s, int px, bool wantOutline);

    SDL_Renderer* sdl = nullptr;
    FontCache fonts;
    std::map<std::pair<std::string, int>, Text> texts;
    unsigned long long frame = 0;
    size_t budget = DefaultBudget;
    size_t held = 0;
    bool freed = false;
};

} // namespace engine
