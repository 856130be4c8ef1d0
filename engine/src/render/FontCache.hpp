#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/FontCache.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// The game's font for the renderer's texts: one face, opened once and set to the pixel size and
// outline each text is made at (a face of its own per size and outline cost about a quarter of a
// megabyte and a file opening each). A font that cannot be opened is reported once; texts are
// then skipped.

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontCache final {
public:
    FontCache() = default;
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The font at `px` pixels, with its outline on when `outline`; null if it cannot be opened.
    /// It stays so until the next call: render with it before asking for another size.
    TTF_Font* Get(int px, bool outline);

    /// The outline width a font at `px` pixels is drawn with.
    static int OutlineFor(int px);

private:
    TTF_Font* font = nullptr;
    int size = 0;
    int outlinePx = 0;
    bool failed = false;
};

} // namespace engine
