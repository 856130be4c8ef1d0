#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/TextureCache.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// The renderer's pictures: each image asset rasterised at the whole-pixel size it is drawn at and
// kept as a texture, SVG art through the disk cache of rasters. A picture that cannot be loaded is
// reported once and then skipped. A picture whose size keeps changing (a zoom, a resize) is drawn
// scaled from a size already made, and made at its new size aside once that size holds.

#include "engine/core/Math.hpp"
#include "engine/render/ArtAhead.hpp"
#include "engine/render/RasterCache.hpp"

#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class TextureCache final {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The renderer that owns the textures (none: nothing is made). On SDL's `software` renderer a
    /// scaled copy (a stand-in while something zooms) takes the nearest pixels: its smooth scaling
    /// makes and fills a whole new picture for every copy.
    /// On the software renderer a raster stored on disk is read straight into its texture, whose
    /// pixels are then its only copy in memory.
    void SetRenderer(SDL_Renderer* renderer, bool software = false) {
        sdl = renderer;
        nearest = software;
        readIntoTextures = software;
    }
    /// Keeps rasterised SVG art on disk across runs (an empty folder turns that off).
    void SetDiskCache(RasterCache cache) { rasterCache = std::move(cache); }
    /// What the textures may hold in pixels unless told otherwise: with the texts, fits a weak phone.
    static constexpr size_t DefaultBudget = size_t{32} << 20;
    /// A picture no draw has used for this many draws goes (about a minute of play): the art of a level
    /// or screen left behind, which the budget alone would keep until others crowd it out.
    static constexpr unsigned long long IdleDraws = 3600;
    /// A size drawn in this many draws in a row is at rest, and made as it is drawn.
    static constexpr unsigned long long RestDraws = 3;

    /// Starts a frame: what is used from now on counts as used in it.
    void BeginFrame();
    /// Bounds the pixels held (bytes); the pictures unused longest go first. This frame's stay, even over it.
    void SetBudget(size_t bytes) { budget = bytes; }
    /// Bytes of pixels held now.
    size_t Bytes() const { return held; }
    /// On: every picture is made at the size it is asked for before it is drawn (a screenshot), never
    /// stood in for by another size.
    void SetExact(bool on) { exact = on; }
    /// True while a size drawn through a stand-in has not come to rest or its picture is being made
    /// aside: a later frame draws it sharper.
    bool Settling() const { return !aside.empty() || !wanted.empty(); }

    /// The texture of `asset` at pw x ph pixels (rounded); null if it cannot load, or, on its first
    /// use, while it is being made aside: FinishPending() then makes the textures so begun.
    /// Pictures that a frame meets for the first time are thus rasterised side by side, and
    /// alongside the rest of the frame's drawing.
    SDL_Texture* Get(const std::string& asset, float pw, float ph);
    /// As Get, but a picture not made yet is made aside without holding up the frame: null until it is
    /// ready (Settling() says so meanwhile). A picture that cannot be made is then reported as Get does.
    SDL_Texture* GetWhenReady(const std::string& asset, float pw, float ph);
    /// Frees every picture this frame has not drawn (so far): after a scene swap, the last scene's art
    /// goes before the new scene's is made, instead of both being held at once.
    void DropAllButThisFrames();
    /// Waits for the pictures begun by Get and makes their textures. False when none were begun.
    bool FinishPending();
    /// Begins making pictures before any frame asks for them (no renderer needed yet); a Get for
    /// one of them then waits for it instead of making it again.
    void BeginAhead(const std::vector<ArtAhead>& art);
    /// Makes the rasters of `art` on workers into the disk cache only (none: nothing), for a later
    /// scene, one at a time; what is held already is skipped.
    void PrepareOnDiskAhead(const std::vector<ArtAhead>& art);
    /// Lets go of the pictures begun ahead that no frame asked for: stored on disk for the next
    /// start, then freed.
    void DropAhead();
    /// Takes a copy of a raster made elsewhere as the asset's texture at w x h (the caller keeps `raster`).
    void Adopt(const std::string& asset, int w, int h, SDL_Surface* raster);
    /// The natural size of an image, for its proportions.
    Vec2 Intrinsic(const std::string& asset);
    /// True (once) when textures were freed since the last call: their addresses may come back.
    bool TakeFreed();
    /// True when textures were freed since the last TakeFreed (it stays so).
    bool Freed() const { return freed; }

    /// Rasterises or decodes an asset at w x h (0 x 0: its own size) into a new surface, or null; SVG
    /// art comes out at exactly w x h.
    static SDL_Surface* Load(const std::string& asset, int w, int h);
    /// Makes sure `disk` holds the raster of `asset` at w x h, rasterising it if need be, so that its
    /// first draw only reads it back. False when that raster does not go through a disk cache (not
    /// SVG, too small, no cache, unreadable). Safe on any thread.
    static bool PrepareOnDisk(const RasterCache& disk, const std::string& asset, int w, int h);
    /// The disk cache in use (off when none).
    const RasterCache& DiskCache() const { return rasterCache; }
    /// The whole-pixel size a picture drawn `px` wide is made at.
    static int PixelSize(float px);

private:
    struct Texture {
        SDL_Texture* tex = nullptr;
        unsigned long long lastUsed = 0;
        size_t bytes = 0;
    };
    // A size asked for that no texture has yet: since when it has been asked for in every draw.
    struct Wanted {
        unsigned long long since = 0;
        unsigned long long last = 0;
    };
    using Key = std::tuple<std::string, int, int>;

    struct DiskKey {
        uint64_t source;
        int w, h;
    };
    // A raster made aside: the surface (null and why, if it could not be made), and where it goes on
    // disk when it was freshly rasterised. Or, with no surface, a raster found whole on disk at the
    // size asked for, left there for its texture to read (`stored`).
    struct Made {
        SDL_Surface* surface = nullptr;
        std::optional<DiskKey> store;
        std::string error;
        std::optional<DiskKey> onDisk;
        RasterCache::Entry stored;
    };

    static bool ThroughDisk(const RasterCache& disk, const std::string& asset, int w, int h);
    static Made Raster(const RasterCache& disk, const std::string& asset, int w, int h, bool leaveOnDisk);
    static Made RasterAside(const RasterCache& disk, const Key& key, bool leaveOnDisk);
    std::future<Made> MakeAside(const Key& key, bool waitedFor);
    void Release(SDL_Surface* s, std::optional<DiskKey> store);
    // A texture locked while a worker reads its raster from disk into it.
    enum class ReadResult { Failed, Opaque, Blended };
    struct Reading {
        Key key;
        Made made;
        SDL_Texture* texture = nullptr;
        std::future<ReadResult> read;
    };

    SDL_Texture* Take(const Key& key, Made& made);
    SDL_Texture* ReadIn(const Key& key, const Made& made);
    std::optional<Reading> BeginRead(const Key& key, const Made& made);
    SDL_Texture* EndRead(Reading& reading);
    SDL_Texture* ReadThrough(const Key& key, const Made& made);
    SDL_Texture* Insert(Key key, SDL_Surface* s);
    SDL_Texture* Place(Key key, SDL_Texture* tex, bool opaque, size_t bytes);
    void MakeRoom(size_t incoming);
    SDL_Texture* StandIn(const Key& key);
    SDL_Texture* AtRest(const Key& key);

    SDL_Renderer* sdl = nullptr;
    std::map<Key, Texture> textures;
    std::map<std::string, Vec2> intrinsic; // natural size of each asset (for its aspect)
    std::set<std::string> missing;
    RasterCache rasterCache;                  // off unless the program names a folder
    std::map<Key, std::future<Made>> pending; // pictures being made aside
    std::map<Key, std::future<Made>> ahead;   // pictures begun before a frame asked for them
    std::map<Key, std::future<Made>> aside;   // sizes come to rest, made while a stand-in is drawn
    std::map<Key, Wanted> wanted;             // sizes drawn through a stand-in
    std::vector<std::future<void>> storing;   // rasters being written; waited for on shutdown
    unsigned long long frame = 0;
    unsigned long long trimmedAt = 0; // the draw that last gave freed rasters' memory back
    bool made = false;                // rasters were made and freed since then
    size_t budget = DefaultBudget;
    size_t held = 0;
    bool exact = false;
    bool nearest = false;
    bool readIntoTextures = false;
    bool freed = false;
};

} // namespace engine
