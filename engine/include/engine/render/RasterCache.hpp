#pragma once
// Rasterised art kept on disk, so a second start does not rasterise its SVG files again.
//
// An entry is keyed by the content of the source file and the pixel size it was asked for (the
// raster can come out a pixel off, or smaller to keep its proportions). Each file carries a
// header (magic, version, the raster's size, pixel format, the source's hash) and a checksum of its pixels; a
// file that is short, damaged, of another version or for another source is ignored and rebuilt,
// never trusted. Entries are written to a temporary name and renamed, and the folder is kept to a
// bounded size by dropping the entries used longest ago.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

struct SDL_Surface;

namespace engine {

/// A value that holds only the folder; the renderer keeps one and uses it on the main thread.
class RasterCache final {
public:
    /// A cache in `folder`; an empty path turns it off (nothing is read or written).
    explicit RasterCache(std::filesystem::path folder = {});

    /// The user's cache folder: $XDG_CACHE_HOME/cratefall (when absolute), else ~/.cache/cratefall (empty
    /// if neither).
    static std::filesystem::path DefaultFolder();

    /// True when a folder was given.
    bool Enabled() const { return !folder.empty(); }
    /// The folder entries go into (empty when off).
    const std::filesystem::path& Folder() const { return folder; }

    /// A hash of a source file's bytes, the first half of a key.
    static uint64_t HashSource(std::string_view bytes);

    /// The stored raster for a source asked for at w x h as a new surface (the caller frees it), or
    /// null. The raster may be a little off that size (art kept in proportion, rounding), as it was
    /// made.
    SDL_Surface* Load(uint64_t sourceHash, int w, int h) const;
    /// True when an entry of the right length is stored for a source at w x h. Not a promise that it
    /// loads: Load still checks it whole.
    bool Has(uint64_t sourceHash, int w, int h) const;
    /// What a stored raster is, from its header alone.
    struct Entry {
        int w = 0;
        int h = 0;
        uint32_t format = 0; // an SDL pixel format of 32 bits with alpha
    };
    /// The header of the entry Has() would find, or nothing.
    std::optional<Entry> Peek(uint64_t sourceHash, int w, int h) const;
    /// Reads the raster `entry` describes straight into `pixels` (packed rows: `pitch` must be
    /// entry.w * 4), for a texture that is its only copy in memory. False, with the pixels in any
    /// state, unless the entry on disk is still that one, whole.
    bool LoadInto(uint64_t sourceHash, int w, int h, const Entry& entry, void* pixels, int pitch) const;
    /// Stores a 32-bit raster made for w x h; failures only cost the next start its speed-up.
    void Store(uint64_t sourceHash, int w, int h, const SDL_Surface& raster) const;
    /// Stores a 32-bit raster made at its own size.
    void Store(uint64_t sourceHash, const SDL_Surface& raster) const;

    /// Upper bound on the folder's size in bytes; older entries go when it is passed.
    static constexpr uintmax_t MaxBytes = 64u * 1024u * 1024u;

private:
    std::filesystem::path EntryPath(uint64_t sourceHash, int w, int h) const;
    void Prune() const;
    std::filesystem::path folder;
};

} // namespace engine
