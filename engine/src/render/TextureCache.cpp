#include "render/TextureCache.hpp"

#include "engine/core/Threads.hpp"
#include "engine/platform/Assets.hpp"
#include "render/CacheEviction.hpp"
#include "render/SvgDocument.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace engine {

namespace {
constexpr unsigned long long TrimDraws = 120; // about two seconds of frames

bool IsSvg(const std::string& asset) {
    return asset.size() > 4 && asset.compare(asset.size() - 4, 4, ".svg") == 0;
}

bool FullyOpaque(const void* pixels, int pitch, int w, int h, Uint32 amask) {
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + y * pitch);
        for (int x = 0; x < w; ++x) {
            if ((row[x] & amask) != amask) {
                return false;
            }
        }
    }
    return true;
}

bool FullyOpaque(SDL_Surface* s) {
    if (s->format->Amask == 0) {
        return true;
    }
    if (s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) {
        return false;
    }
    return FullyOpaque(s->pixels, s->pitch, s->w, s->h, s->format->Amask);
}

// True when the renderer makes textures of `format` as they are, with no copy of their own to
// convert from.
bool Native(SDL_Renderer* sdl, Uint32 format) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl, &info) != 0) {
        return false;
    }
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == format) {
            return true;
        }
    }
    return false;
}

// Reads the whole SVG text and closes `rw`. Only a text that can be drawn reaches SDL_image, whose
// loader leaks on one it cannot parse.
SDL_Surface* LoadSvg(SDL_RWops* rw, int w, int h) {
    size_t size = 0;
    void* text = SDL_LoadFile_RW(rw, &size, 1);
    if (text == nullptr) {
        return nullptr;
    }
    SDL_Surface* s = nullptr;
    if (size > static_cast<size_t>(INT_MAX)) {
        SDL_SetError("not a drawable SVG: too large");
    } else if (const auto problem = SvgDocument::Problem({static_cast<const char*>(text), size})) {
        SDL_SetError("not a drawable SVG: %s", problem->c_str());
    } else if (SDL_RWops* memory = SDL_RWFromConstMem(text, static_cast<int>(size))) {
        s = IMG_LoadSizedSVG_RW(memory, w, h);
        SDL_RWclose(memory);
    }
    SDL_free(text);
    return s;
}

// SVG art keeps its proportions when rasterised, so a raster can come out a pixel or a few off the
// size asked for. Drawn as it is, it would be scaled in every frame (a whole-window background on the
// software renderer's slowest path); stretched here once, it is a plain copy. Takes `s`.
SDL_Surface* ToSize(SDL_Surface* s, int w, int h) {
    if (s == nullptr || (s->w == w && s->h == h) || w <= 0 || h <= 0 || s->format->BytesPerPixel != 4) {
        return s;
    }
    SDL_Surface* fitted = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, s->format->format);
    if (fitted == nullptr) {
        return s;
    }
    if (SDL_SoftStretchLinear(s, nullptr, fitted, nullptr) != 0) {
        SDL_FreeSurface(fitted);
        return s;
    }
    SDL_FreeSurface(s);
    return fitted;
}

std::optional<Vec2> SvgSize(const std::string& asset) {
    if (!IsSvg(asset)) {
        return std::nullopt;
    }
    try {
        return SvgDocument::Size(Assets::ReadText(asset));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
} // namespace

TextureCache::~TextureCache() {
    for (auto* jobs : {&pending, &ahead, &aside}) {
        for (auto& [key, job] : *jobs) {
            SDL_FreeSurface(job.get().surface);
        }
    }
    for (auto& [k, t] : textures) {
        SDL_DestroyTexture(t.tex);
    }
}

// Rasters are made at the whole-pixel size they are drawn at, so a copy is a plain blit (the
// software renderer is slow at scaling); sizes that animate make a few more, which the cache evicts.
int TextureCache::PixelSize(float px) {
    return std::clamp(static_cast<int>(std::lround(px)), 1, 4096);
}

SDL_Surface* TextureCache::Load(const std::string& asset, int w, int h) {
    const std::string path = Assets::Path(asset).string();
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (rw == nullptr) {
        return nullptr;
    }
    return IsSvg(asset) ? ToSize(LoadSvg(rw, w, h), w, h) : IMG_Load_RW(rw, 1);
}

// SVG art goes through the disk cache. Small rasters are quicker to make than to look up.
bool TextureCache::ThroughDisk(const RasterCache& disk, const std::string& asset, int w, int h) {
    return IsSvg(asset) && disk.Enabled() && w * h >= 64 * 64;
}

bool TextureCache::PrepareOnDisk(const RasterCache& disk, const std::string& asset, int w, int h) {
    w = PixelSize(static_cast<float>(w));
    h = PixelSize(static_cast<float>(h));
    if (!ThroughDisk(disk, asset, w, h)) {
        return false;
    }
    uint64_t source = 0;
    try {
        source = RasterCache::HashSource(Assets::ReadText(asset));
    } catch (const std::exception&) {
        return false;
    }
    if (disk.Has(source, w, h)) {
        return true;
    }
    SDL_Surface* s = Load(asset, w, h);
    if (s == nullptr) {
        return false;
    }
    disk.Store(source, w, h, *s);
    SDL_FreeSurface(s);
    return disk.Has(source, w, h);
}

// Rasterises an asset at w x h, through the disk cache where that pays; with `leaveOnDisk`, a raster
// stored whole at that size is only looked at, for its texture to read it. Safe on any thread.
TextureCache::Made TextureCache::Raster(const RasterCache& disk, const std::string& asset, int w, int h,
                                        bool leaveOnDisk) {
    Made made;
    std::optional<uint64_t> source;
    if (ThroughDisk(disk, asset, w, h)) {
        try {
            source = RasterCache::HashSource(Assets::ReadText(asset));
        } catch (const std::exception&) {
            // unreadable: Load says why
        }
    }
    if (source && leaveOnDisk) {
        if (const auto stored = disk.Peek(*source, w, h); stored && stored->w == w && stored->h == h) {
            made.onDisk = DiskKey{*source, w, h};
            made.stored = *stored;
            return made;
        }
    }
    if (source) {
        made.surface = disk.Load(*source, w, h);
        if (made.surface != nullptr) {
            made.surface = ToSize(made.surface, w, h);
            return made;
        }
    }
    made.surface = Load(asset, w, h);
    if (made.surface == nullptr) {
        made.error = IMG_GetError();
    } else if (source) {
        made.store = DiskKey{*source, w, h};
    }
    return made;
}

// Raster() as a job of its own thread, which then lets go of what SDL keeps for it (its error
// message): SDL frees that only for threads of its own.
TextureCache::Made TextureCache::RasterAside(const RasterCache& disk, const Key& key, bool leaveOnDisk) {
    Made made = Raster(disk, std::get<0>(key), std::get<1>(key), std::get<2>(key), leaveOnDisk);
    if (Threads::Available()) {
        SDL_TLSCleanup();
    }
    return made;
}

// A picture a frame waits for leaves what is on disk there, for FinishPending to read into its texture
// (pictures begun before the renderer is known too: a GPU renderer then reads them through a
// surface). One that must never hold up a frame is read whole aside, as the frame that takes it has
// only its texture to make.
std::future<TextureCache::Made> TextureCache::MakeAside(const Key& key, bool waitedFor) {
    const bool leave = waitedFor && (sdl == nullptr || readIntoTextures);
    return Threads::RunAside([disk = rasterCache, key, leave] { return RasterAside(disk, key, leave); });
}

// Frees a raster once its texture is made. A fresh one is first written to the disk cache, on
// a worker, so that the frame does not wait for the disk.
void TextureCache::Release(SDL_Surface* s, std::optional<DiskKey> store) {
    if (!store) {
        SDL_FreeSurface(s);
        return;
    }
    std::erase_if(storing, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    storing.push_back(Threads::RunAside([cache = rasterCache, key = *store, s] {
        cache.Store(key.source, key.w, key.h, *s);
        SDL_FreeSurface(s);
    }));
}

void TextureCache::MakeRoom(size_t incoming) {
    if (EvictOldest(textures, held, incoming, budget, frame, [](Texture& t) { SDL_DestroyTexture(t.tex); }) >
        0) {
        freed = true; // a freed texture's address may come back for another picture
        ReturnFreedMemory();
    }
}

void TextureCache::DropAllButThisFrames() {
    const size_t before = textures.size();
    std::erase_if(textures, [this](const auto& entry) {
        const Texture& t = entry.second;
        if (t.lastUsed == frame) {
            return false;
        }
        SDL_DestroyTexture(t.tex);
        held -= std::min(held, t.bytes);
        return true;
    });
    if (textures.size() != before) {
        freed = true; // a freed texture's address may come back for another picture
        ReturnFreedMemory();
    }
}

void TextureCache::BeginFrame() {
    ++frame;
    if (frame % RestDraws == 0 && frame > IdleDraws) {
        const size_t before = textures.size();
        std::erase_if(textures, [this](const auto& entry) {
            const Texture& t = entry.second;
            if (t.lastUsed + IdleDraws >= frame) {
                return false;
            }
            SDL_DestroyTexture(t.tex);
            held -= std::min(held, t.bytes);
            return true;
        });
        if (textures.size() != before) {
            freed = true; // a freed texture's address may come back for another picture
            made = true;  // and its memory goes back at the next trim
        }
    }
    // The rasters behind new textures are freed on their own threads' heaps; their pages go back
    // now and then, not after each.
    if (made && frame - trimmedAt >= TrimDraws) {
        made = false;
        trimmedAt = frame;
        ReturnFreedMemory();
    }
    // Sizes the animation has left behind are forgotten, and what was made aside for them freed.
    std::erase_if(wanted, [this](const auto& w) { return w.second.last + RestDraws < frame; });
    for (auto it = aside.begin(); it != aside.end();) {
        if (wanted.count(it->first) == 0 &&
            it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            Made made = it->second.get();
            if (made.surface != nullptr) {
                Release(made.surface, made.store);
            }
            it = aside.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* TextureCache::Insert(Key key, SDL_Surface* s) {
    const bool opaque = FullyOpaque(s);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(sdl, s);
    return Place(std::move(key), tex, opaque, static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4);
}

// The texture of what was made aside (null if nothing could be), which then lets go of its raster.
SDL_Texture* TextureCache::Take(const Key& key, Made& m) {
    if (m.onDisk) {
        return ReadIn(key, m);
    }
    if (m.surface == nullptr) {
        return nullptr;
    }
    MakeRoom(static_cast<size_t>(m.surface->w) * static_cast<size_t>(m.surface->h) * 4);
    SDL_Texture* tex = Insert(key, m.surface);
    Release(std::exchange(m.surface, nullptr), m.store);
    return tex;
}

// A raster left on disk: on the software renderer a texture is the picture itself, so the entry is
// read into its pixels and never held twice (a window-wide background is 3.5 MiB at 720p). A
// renderer of its own textures reads it through a surface. An entry that has gone or spoilt since it
// was looked at is rasterised again here.
SDL_Texture* TextureCache::ReadIn(const Key& key, const Made& m) {
    MakeRoom(static_cast<size_t>(std::get<1>(key)) * static_cast<size_t>(std::get<2>(key)) * 4);
    if (std::optional<Reading> reading = BeginRead(key, m)) {
        return EndRead(*reading);
    }
    return ReadThrough(key, m);
}

// Locks a new texture and reads the entry into it on a worker, which also looks whether it is opaque.
std::optional<TextureCache::Reading> TextureCache::BeginRead(const Key& key, const Made& m) {
    const auto& [asset, w, h] = key;
    if (!readIntoTextures || !Native(sdl, m.stored.format)) {
        return std::nullopt;
    }
    SDL_Texture* tex = SDL_CreateTexture(sdl, m.stored.format, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (tex == nullptr || SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) {
        if (tex != nullptr) {
            SDL_DestroyTexture(tex);
        }
        return std::nullopt;
    }
    Reading reading{key, m, tex, {}};
    reading.read = Threads::RunAside([disk = rasterCache, m, w = w, h = h, pixels, pitch] {
        if (!disk.LoadInto(m.onDisk->source, w, h, m.stored, pixels, pitch)) {
            return ReadResult::Failed;
        }
        int bpp = 0;
        Uint32 r = 0, g = 0, b = 0, alpha = 0;
        SDL_PixelFormatEnumToMasks(m.stored.format, &bpp, &r, &g, &b, &alpha);
        return FullyOpaque(pixels, pitch, w, h, alpha) ? ReadResult::Opaque : ReadResult::Blended;
    });
    return reading;
}

SDL_Texture* TextureCache::EndRead(Reading& reading) {
    const ReadResult got = reading.read.get();
    SDL_UnlockTexture(reading.texture);
    const auto& [asset, w, h] = reading.key;
    if (got != ReadResult::Failed) {
        return Place(reading.key, reading.texture, got == ReadResult::Opaque,
                     static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    }
    SDL_DestroyTexture(reading.texture);
    return ReadThrough(reading.key, reading.made);
}

// The entry read into a surface that the texture is made from; rasterised afresh when it will not read.
SDL_Texture* TextureCache::ReadThrough(const Key& key, const Made& m) {
    const auto& [asset, w, h] = key;
    SDL_Surface* s = ToSize(rasterCache.Load(m.onDisk->source, w, h), w, h);
    std::optional<DiskKey> store;
    if (s == nullptr) {
        s = Load(asset, w, h);
        store = m.onDisk;
    }
    if (s == nullptr) {
        return nullptr;
    }
    SDL_Texture* tex = Insert(key, s);
    Release(s, store);
    return tex;
}

// Opaque art (backgrounds) is copied without blending: much cheaper for big images.
SDL_Texture* TextureCache::Place(Key key, SDL_Texture* tex, bool opaque, size_t bytes) {
    if (tex != nullptr) {
        SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    made = true;
    Texture& slot = textures[std::move(key)];
    if (slot.tex != nullptr) {
        SDL_DestroyTexture(slot.tex); // made twice (ahead and asked for): the older copy goes
        held -= std::min(held, slot.bytes);
        freed = true;
    }
    held += bytes;
    slot = {tex, frame, bytes};
    return tex;
}

SDL_Texture* TextureCache::Get(const std::string& asset, float pw, float ph) {
    if (sdl == nullptr || asset.empty() || missing.count(asset) != 0) {
        return nullptr;
    }
    Key key{asset, PixelSize(pw), PixelSize(ph)};
    auto it = textures.find(key);
    if (it != textures.end()) {
        it->second.lastUsed = frame;
        return it->second.tex;
    }
    if (!exact) {
        if (SDL_Texture* near = StandIn(key)) {
            SDL_Texture* made = AtRest(key);
            return made != nullptr ? made : near;
        }
    }
    if (auto early = ahead.find(key); early != ahead.end()) {
        pending.emplace(key, std::move(early->second));
        ahead.erase(early);
    } else if (pending.count(key) == 0) {
        pending.emplace(key, MakeAside(key, true));
    }
    return nullptr;
}

SDL_Texture* TextureCache::GetWhenReady(const std::string& asset, float pw, float ph) {
    if (sdl == nullptr || asset.empty() || missing.count(asset) != 0) {
        return nullptr;
    }
    Key key{asset, PixelSize(pw), PixelSize(ph)};
    if (auto it = textures.find(key); it != textures.end() || exact) {
        return Get(asset, pw, ph);
    }
    Wanted& w = wanted[key];
    w.since = w.since == 0 ? frame : w.since;
    w.last = frame;
    auto job = aside.find(key);
    if (job == aside.end()) {
        aside.emplace(key, MakeAside(key, false));
        return nullptr;
    }
    if (job->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return nullptr;
    }
    Made made = job->second.get();
    aside.erase(job);
    wanted.erase(key);
    if (SDL_Texture* tex = Take(key, made)) {
        return tex;
    }
    return Get(asset, pw, ph); // made again in the frame, which reports why it cannot be
}

// The texture of the same asset nearest in size to `key` (a larger one first, which scales down
// cleanly), counted as used; null when the asset has none.
SDL_Texture* TextureCache::StandIn(const Key& key) {
    const auto& [asset, w, h] = key;
    Texture* best = nullptr;
    long long bestScore = 0;
    for (auto it = textures.lower_bound(Key{asset, 0, 0});
         it != textures.end() && std::get<0>(it->first) == asset; ++it) {
        if (it->second.tex == nullptr) {
            continue;
        }
        const long long tw = std::get<1>(it->first);
        const long long th = std::get<2>(it->first);
        const long long gap = std::llabs(tw * th - static_cast<long long>(w) * h);
        const long long score = (tw >= w && th >= h) ? gap : gap + (1LL << 40);
        if (best == nullptr || score < bestScore) {
            best = &it->second;
            bestScore = score;
        }
    }
    if (best == nullptr) {
        return nullptr;
    }
    best->lastUsed = frame;
    return best->tex;
}

// Counts a draw of a size that has no texture yet: once it has held for RestDraws draws its picture is
// made aside, and taken (answered) in the first draw after it is ready. Null until then.
SDL_Texture* TextureCache::AtRest(const Key& key) {
    Wanted& w = wanted[key];
    if (w.last + 1 < frame || w.since == 0) {
        w.since = frame;
    }
    w.last = frame;
    auto job = aside.find(key);
    if (job == aside.end()) {
        if (frame - w.since + 1 >= RestDraws) {
            aside.emplace(key, MakeAside(key, false));
        }
        return nullptr;
    }
    if (job->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return nullptr;
    }
    Made made = job->second.get();
    aside.erase(job);
    wanted.erase(key);
    // Null: the stand-in goes on; the asset itself loads, so this is a passing failure.
    return Take(key, made);
}

void TextureCache::BeginAhead(const std::vector<ArtAhead>& art) {
    for (const ArtAhead& a : art) {
        Key key{a.asset, PixelSize(static_cast<float>(a.w)), PixelSize(static_cast<float>(a.h))};
        if (a.asset.empty() || ahead.count(key) != 0) {
            continue;
        }
        ahead.emplace(key, MakeAside(key, true));
    }
}

void TextureCache::PrepareOnDiskAhead(const std::vector<ArtAhead>& art) {
    if (!rasterCache.Enabled()) {
        return;
    }
    std::erase_if(storing, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    std::vector<Key> keys;
    for (const ArtAhead& a : art) {
        Key key{a.asset, PixelSize(static_cast<float>(a.w)), PixelSize(static_cast<float>(a.h))};
        if (!a.asset.empty() && textures.count(key) == 0) {
            keys.push_back(std::move(key));
        }
    }
    if (keys.empty()) {
        return;
    }
    // One after the other: a single raster in memory at a time, as nothing is in a hurry.
    storing.push_back(Threads::RunAside([disk = rasterCache, keys = std::move(keys)] {
        for (const auto& [asset, w, h] : keys) {
            PrepareOnDisk(disk, asset, w, h);
        }
    }));
}

void TextureCache::DropAhead() {
    for (auto& [key, job] : ahead) {
        Made made = job.get();
        if (made.surface != nullptr) {
            Release(made.surface, made.store);
        }
    }
    ahead.clear();
}

bool TextureCache::FinishPending() {
    if (pending.empty()) {
        return false;
    }
    // Rasters left on disk are read into their textures side by side, the frame waiting for them all
    // once; room is made for them all together, as none is counted in until it is read.
    std::vector<Reading> readings;
    size_t reading = 0;
    for (auto& [key, job] : pending) {
        Made made = job.get();
        const std::string& asset = std::get<0>(key);
        if (made.surface == nullptr && !made.onDisk) {
            if (missing.insert(asset).second) {
                std::fprintf(stderr, "cratefall: cannot load image %s: %s\n", asset.c_str(),
                             made.error.c_str());
            }
            continue;
        }
        if (made.onDisk) {
            const size_t bytes =
                static_cast<size_t>(std::get<1>(key)) * static_cast<size_t>(std::get<2>(key)) * 4;
            MakeRoom(reading + bytes);
            if (std::optional<Reading> r = BeginRead(key, made)) {
                reading += bytes;
                readings.push_back(std::move(*r));
            } else {
                ReadThrough(key, made);
            }
            continue;
        }
        Take(key, made);
    }
    for (Reading& r : readings) {
        EndRead(r);
    }
    pending.clear();
    return true;
}

void TextureCache::Adopt(const std::string& asset, int w, int h, SDL_Surface* raster) {
    Key key{asset, PixelSize(static_cast<float>(w)), PixelSize(static_cast<float>(h))};
    if (sdl == nullptr || textures.count(key) != 0) {
        return;
    }
    MakeRoom(static_cast<size_t>(raster->w) * static_cast<size_t>(raster->h) * 4);
    Insert(std::move(key), raster);
}

// SVG files state their size on their root element, so there is no need to rasterise them for it.
Vec2 TextureCache::Intrinsic(const std::string& asset) {
    auto it = intrinsic.find(asset);
    if (it != intrinsic.end()) {
        return it->second;
    }
    Vec2 size{1.0f, 1.0f};
    if (auto svg = SvgSize(asset)) {
        size = *svg;
    } else if (SDL_Surface* s = Load(asset, 0, 0)) {
        size = {static_cast<float>(s->w), static_cast<float>(s->h)};
        SDL_FreeSurface(s);
    }
    intrinsic[asset] = size;
    return size;
}

bool TextureCache::TakeFreed() {
    return std::exchange(freed, false);
}

} // namespace engine
