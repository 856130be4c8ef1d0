/*
 * Stores rasterised pictures as files, one per source hash and requested size, each a header
 * followed by tightly packed 32-bit pixels. Peek checks the header alone; LoadInto opens the file
 * again, fills the caller's buffer and verifies the checksum, and Load joins the two around a new
 * surface. Store writes an entry aside, renames it into place and then prunes the folder by age.
 * Readers treat a bad or absent entry as a miss and answer false, null or nothing, without a
 * message.
 */
#include "engine/render/RasterCache.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

constexpr std::array<char, 8> Magic{'C', 'F', 'R', 'A', 'S', 'T', 'E', 'R'};
// Raise this when the header or pixel layout changes: Fits then turns old files down, and storing
// the same entry again replaces them.
constexpr uint32_t Version = 1;
// Bounds both the asked size and the raster's own: 8192 x 8192 x 4 bytes makes 256 MiB of pixels
// at most.
constexpr int MaxSide = 8192;

struct Header {
    std::array<char, 8> magic{};
    uint32_t version = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;
    // Repeats the hash in the file name, so a file copied to another source's name is refused.
    uint64_t source = 0;
    // Covers the pixels only; the header is checked field by field in Fits.
    uint64_t checksum = 0;
};
// 8 + 4 x 4 + 2 x 8 = 40, so there is no padding. The numbers keep the machine's own byte order.
static_assert(sizeof(Header) == 40, "the header is written as it lies in memory");

// A fast 64-bit checksum of the pixels, eight bytes at a time.
uint64_t Checksum(const unsigned char* data, size_t size) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    // Runs when the pixel count is odd: 3 pixels are 12 bytes, one word and then four single
    // bytes.
    for (; i < size; ++i) {
        h = (h ^ data[i]) * 0x100000001B3ull;
    }
    return h ^ (h >> 32);
}

// A header of this version for this source, of a 32-bit format with alpha and a sane size.
bool Fits(const Header& header, uint64_t sourceHash) {
    // The sides must pass here before EntryBytes multiplies them and before the readers cast them
    // to int.
    return header.magic == Magic && header.version == Version && header.source == sourceHash &&
           header.width >= 1 && header.width <= MaxSide && header.height >= 1 && header.height <= MaxSide &&
           SDL_ISPIXELFORMAT_ALPHA(header.format) && SDL_BYTESPERPIXEL(header.format) == 4 &&
           !SDL_ISPIXELFORMAT_FOURCC(header.format);
}

// The length of a whole entry with this header.
uintmax_t EntryBytes(const Header& header) {
    // Widened before multiplying; a 100 x 50 raster gives 40 + 20000 = 20040 bytes.
    return sizeof(Header) + uintmax_t{header.width} * header.height * 4;
}

uintmax_t FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // 0 stands for a file that cannot be measured; it matches no entry, since the smallest is 44
    // bytes.
    return ec ? 0 : size;
}

} // namespace

RasterCache::RasterCache(std::filesystem::path folder) : folder(std::move(folder)) {}

std::filesystem::path RasterCache::DefaultFolder() {
    // A relative path here is passed over and HOME is tried instead.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "cratefall";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".cache" / "cratefall";
    }
    return {};
}

uint64_t RasterCache::HashSource(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (const char c : bytes) {
        // Without the cast, a byte above 127 would be sign-extended where char is signed and
        // change the upper bits of the hash.
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

// The size in the name is the one asked for, not necessarily the raster's: hash 0x2a at 640 x 480
// gives 000000000000002a-640x480.raster. Prune finds entries by that extension.
std::filesystem::path RasterCache::EntryPath(uint64_t sourceHash, int w, int h) const {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d.raster", static_cast<unsigned long long>(sourceHash), w,
                  h);
    return folder / name;
}

namespace {
// Opens an entry and reads its header: the stream stands at the pixels when it answers true.
bool OpenEntry(const std::filesystem::path& path, uint64_t sourceHash, std::ifstream& in, Header& header) {
    in.open(path, std::ios::binary);
    // The order matters: the header must be read and fit before its sides are used for the length.
    // Comparing lengths refuses a file cut short without reading its pixels.
    return in && in.read(reinterpret_cast<char*>(&header), sizeof header) && Fits(header, sourceHash) &&
           EntryBytes(header) == FileSize(path);
}
} // namespace

// Answers with the raster's own size and format, which the caller needs to make a buffer for
// LoadInto. The pixels are not verified, so a load may still fail after this succeeds.
std::optional<RasterCache::Entry> RasterCache::Peek(uint64_t sourceHash, int w, int h) const {
    if (!Enabled() || w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) {
        return std::nullopt;
    }
    std::ifstream in;
    Header header;
    if (!OpenEntry(EntryPath(sourceHash, w, h), sourceHash, in, header)) {
        return std::nullopt;
    }
    return Entry{static_cast<int>(header.width), static_cast<int>(header.height), header.format};
}

bool RasterCache::LoadInto(uint64_t sourceHash, int w, int h, const Entry& entry, void* pixels,
                           int pitch) const {
    // The pixels are read in one run, so the buffer's rows must lie without gaps: 100 pixels need
    // a pitch of exactly 400.
    if (!Enabled() || w <= 0 || h <= 0 || w > MaxSide || h > MaxSide || pixels == nullptr || entry.w <= 0 ||
        entry.h <= 0 || pitch != entry.w * 4) {
        return false;
    }
    const std::filesystem::path path = EntryPath(sourceHash, w, h);
    std::ifstream in;
    Header header;
    // Another process may have replaced the entry since it was peeked at: only the same raster fits.
    if (!OpenEntry(path, sourceHash, in, header) || static_cast<int>(header.width) != entry.w ||
        static_cast<int>(header.height) != entry.h || header.format != entry.format) {
        return false;
    }
    const size_t pixelBytes = static_cast<size_t>(entry.w) * static_cast<size_t>(entry.h) * 4;
    auto* bytes = static_cast<unsigned char*>(pixels);
    // Reads straight into the caller's memory: when this fails, the buffer may already hold
    // partial or damaged pixels and must not be used.
    if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(pixelBytes)) ||
        Checksum(bytes, pixelBytes) != header.checksum) {
        return false;
    }
    std::error_code ec;
    // Prune deletes by write time, so this touch is what keeps an entry in use from going first. A
    // failure here does not spoil the load.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(),
                                     ec); // recently used
    return true;
}

// The caller owns the surface and frees it with SDL_FreeSurface.
SDL_Surface* RasterCache::Load(uint64_t sourceHash, int w, int h) const {
    const std::optional<Entry> entry = Peek(sourceHash, w, h);
    if (!entry) {
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, entry->w, entry->h, 32, entry->format);
    if (s == nullptr) {
        return nullptr;
    }
    if (!LoadInto(sourceHash, w, h, *entry, s->pixels, s->pitch)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool RasterCache::Has(uint64_t sourceHash, int w, int h) const {
    return Peek(sourceHash, w, h).has_value();
}

void RasterCache::Store(uint64_t sourceHash, const SDL_Surface& raster) const {
    Store(sourceHash, raster.w, raster.h, raster);
}

// The asked w and h name the file while the raster's own size goes into the header, so the two may
// differ, and a later lookup must ask with the same w and h.
void RasterCache::Store(uint64_t sourceHash, int w, int h, const SDL_Surface& raster) const {
    if (!Enabled() || w <= 0 || h <= 0 || w > MaxSide || h > MaxSide || raster.format == nullptr ||
        raster.format->BytesPerPixel != 4 || raster.w <= 0 || raster.h <= 0 || raster.w > MaxSide ||
        raster.h > MaxSide || SDL_MUSTLOCK(&raster)) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    Header header;
    header.magic = Magic;
    header.version = Version;
    header.width = static_cast<uint32_t>(raster.w);
    header.height = static_cast<uint32_t>(raster.h);
    header.format = raster.format->format;
    header.source = sourceHash;
    const size_t rowBytes = static_cast<size_t>(raster.w) * 4;
    const auto* pixels = static_cast<const unsigned char*>(raster.pixels);
    std::vector<unsigned char> packed;
    // Rows with padding are closed up first, as the file holds none: at a width of 100 and a pitch
    // of 512, 400 bytes are taken from every 512.
    if (static_cast<size_t>(raster.pitch) != rowBytes) {
        packed.resize(rowBytes * static_cast<size_t>(raster.h));
        for (int y = 0; y < raster.h; ++y) {
            std::memcpy(packed.data() + rowBytes * static_cast<size_t>(y), pixels + raster.pitch * y,
                        rowBytes);
        }
        pixels = packed.data();
    }
    const size_t pixelBytes = rowBytes * static_cast<size_t>(raster.h);
    header.checksum = Checksum(pixels, pixelBytes);

    // Written aside and renamed, so a reader never meets half an entry.
    const std::filesystem::path path = EntryPath(sourceHash, w, h);
    std::filesystem::path temp = path;
    // The process id keeps two processes storing the same entry out of each other's file. The name
    // no longer ends in .raster, so Prune passes it over.
    temp += ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(pixels), static_cast<std::streamsize>(pixelBytes));
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return;
    }
    Prune();
}

// Runs after each successful store and looks through the whole folder, whatever sources the
// entries came from.
void RasterCache::Prune() const {
    struct Entry {
        std::filesystem::path path;
        std::filesystem::file_time_type used;
        uintmax_t size;
    };
    std::vector<Entry> entries;
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".raster") {
            continue;
        }
        std::error_code one;
        const uintmax_t size = e.file_size(one);
        const auto used = e.last_write_time(one);
        if (!one) {
            entries.push_back({e.path(), used, size});
            total += size;
        }
    }
    if (total <= MaxBytes) {
        return;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& e : entries) {
        // Goes on to three quarters of the limit, not just below it, so the next few stores need
        // not delete again: with a limit of 400 and a total of 410, the oldest go until 300 or
        // less is left.
        if (total <= MaxBytes * 3 / 4) {
            break;
        }
        std::filesystem::remove(e.path, ec);
        total -= e.size;
    }
}

} // namespace engine
