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
        int px = 0; ///< the line height it was rendered at (a stand-in's may differ from the one asked for)
        unsigned long long lastUsed = 0;
        size_t bytes = 0; ///< pixels held by both textures
    };

    /// What the texts may hold in pixels unless told otherwise: a small share of a weak phone's memory.
    static constexpr size_t DefaultBudget = size_t{4} << 20;

    TextCache() = default;
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The renderer that owns the textures (none: nothing is made). On SDL's `software` renderer a
    /// scaled copy (a stand-in while something zooms) takes the nearest pixels: its smooth scaling
    /// makes and fills a whole new picture for every copy.
    void SetRenderer(SDL_Renderer* renderer, bool software = false) {
        sdl = renderer;
        nearest = software;
    }
    /// Starts a frame: what is used from now on counts as used in it.
    void BeginFrame();
    /// A line height asked for in this many draws in a row is at rest, and rendered as asked.
    static constexpr unsigned long long RestDraws = 3;

    /// `s` at a line height of `px`, with its outline when `wantOutline`; null for an empty string
    /// or without a font. While the height keeps changing (a zoom), the same string at the nearest
    /// height already rendered stands in (its `px` says which), to be drawn scaled.
    Text* Get(const std::string& s, int px, bool wantOutline);
    /// True while a height drawn through a stand-in has not come to rest: a later frame renders it.
    bool Settling() const { return !wanted.empty(); }
    /// On: every text is rendered at the height it is asked for (a screenshot), never stood in for.
    void SetExact(bool on) { exact = on; }
    /// True (once) when textures were freed since the last call: their addresses may come back.
    bool TakeFreed();
    /// True when textures were freed since the last TakeFreed (it stays so).
    bool Freed() const { return freed; }
    /// Bounds the pixels held (bytes); the texts unused longest go first. This frame's stay, even over it.
    void SetBudget(size_t bytes) { budget = bytes; }
    /// Bytes of pixels held now.
    size_t Bytes() const { return held; }
    /// The bound set by SetBudget.
    size_t Budget() const { return budget; }

private:
    Text Render(const std::string& s, int px, bool wantOutline);
    void SetScaling(SDL_Texture* tex) const;
    Text* StandIn(const std::string& s, int px, bool wantOutline);
    bool AtRest(const std::pair<std::string, int>& key);

    SDL_Renderer* sdl = nullptr;
    FontCache fonts;
    std::map<std::pair<std::string, int>, Text> texts;
    // Heights drawn through a stand-in: since when, and when last, they were asked for.
    std::map<std::pair<std::string, int>, std::pair<unsigned long long, unsigned long long>> wanted;
    unsigned long long frame = 0;
    size_t budget = DefaultBudget;
    size_t held = 0;
    bool exact = false;
    bool nearest = false;
    bool freed = false;
};

} // namespace engine
