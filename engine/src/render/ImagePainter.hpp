#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/ImagePainter.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// Draws the interface's Image components into a frame's draw list: a picture at its size (in
// proportion when asked), or a rectangle of flat colour, each cut by its fill (horizontal,
// vertical or radial).

#include "engine/core/Math.hpp"

#include <SDL2/SDL.h>

#include <vector>

namespace engine {

class DrawList;
class Image;
class TextureCache;

class ImagePainter final {
public:
    ImagePainter(TextureCache& textures, DrawList& list) : textures(textures), list(list) {}
    ~ImagePainter();
    ImagePainter(const ImagePainter&) = delete;
    ImagePainter& operator=(const ImagePainter&) = delete;

    /// The renderer to make its own textures with; `software` when it is SDL's software renderer.
    void SetRenderer(SDL_Renderer* renderer, bool software);
    /// Draws `img` centred on (cx, cy), w x h window pixels, in `color`.
    void Draw(const Image& img, float cx, float cy, float w, float h, Color color);
    /// True (once) when a texture of its own was freed since the last call.
    bool TakeFreed();
    /// True when a texture of its own was freed since the last TakeFreed (it stays so).
    bool Freed() const { return freed; }

private:
    void DrawPlain(const Image& img, float cx, float cy, float w, float h, Color color);
    void DrawPicture(const Image& img, float cx, float cy, float w, float h, Color color);
    SDL_Texture* VeilStrip(int w, SDL_Color c);

    static constexpr int VeilRows = 16;
    TextureCache& textures;
    DrawList& list;
    SDL_Renderer* sdl = nullptr;
    bool software = false;
    // Rows of one colour for big translucent rectangles, one per colour in use.
    struct Strip {
        SDL_Texture* texture = nullptr;
        int width = 0;
        Uint32 colour = 0;
        unsigned long long lastUsed = 0;
    };
    static constexpr size_t MaxStrips = 4;
    std::vector<Strip> strips;
    unsigned long long stripUses = 0;
    bool freed = false;
};

} // namespace engine
