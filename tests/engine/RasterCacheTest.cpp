// Rasterised art on disk: a second start finds it; anything damaged or stale is ignored, never trusted.

#include "engine/render/RasterCache.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace engine::test {
namespace {

namespace fs = std::filesystem;

// Every test starts and ends without the cache folder, so any entry a test finds was written by
// that test. The two drawing helpers, DrawCrate and OnlyEntry, work on that same folder: one fills
// it through a whole engine, the other looks up what was stored.
class RasterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder.
        // Tests within one process share the path, which is why it is cleared on both sides of
        // each test.
        folder = fs::temp_directory_path() / ("cratefall-raster-" + std::to_string(getpid()));
        // The folder is removed but not made again, as one test checks that refused work leaves no
        // folder behind. Whatever lists the folder must therefore run after something was stored,
        // because directory_iterator throws on a missing path.
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A 90 x 70 picture with a different colour in every pixel.
    static SDL_Surface* Picture() {
        // At 32 bits a pixel a row is 90 * 4 = 360 bytes with no padding, so the loop can fill all
        // 6300 pixels as one array. The caller frees the surface.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 90, 70, 32, SDL_PIXELFORMAT_ABGR8888);
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int i = 0; i < s->w * s->h; ++i) {
            // The unsigned product wraps at 32 bits, and the shift leaves 24 bits of colour under
            // a full alpha byte. Pixel 1 gives 0x9E3779B1, shifted to 0x9E3779, stored as
            // 0xFF9E3779.
            px[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u >> 8);
        }
        return s;
    }
    // Size and format are compared first, so memcmp runs only when both surfaces have the same
    // shape. It reads w * h * 4 bytes in one go, which holds only for 32-bit pixels in rows
    // without padding.
    static bool SamePixels(const SDL_Surface& a, const SDL_Surface& b) {
        return a.w == b.w && a.h == b.h && a.format->format == b.format->format &&
               std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.w) * a.h * 4) == 0;
    }
    // One frame of a crate in a 320 x 180 window drawn through the cache folder, with `ahead` begun
    // before it, as PNG bytes; false without an offscreen video driver.
    bool DrawCrate(std::vector<ArtAhead> ahead, std::vector<unsigned char>& pixels) const {
        EngineDef def;
        def.headless = false;
        def.windowWidth = 320;
        def.windowHeight = 180;
        def.fixedFrameTime = 1.0 / 60.0;
        def.rasterCache = folder;
        def.artAhead = std::move(ahead);
        Engine engine(std::move(def));
        // The definition asked for a window, so a headless renderer here means none could be had.
        // Callers skip their test on the very first frame and treat false as a failure after that.
        if (engine.GetRenderer().Headless()) {
            return false;
        }
        engine.Scenes().Register("S", [](Scene& s) {
            s.CreateObject("Camera").AddComponent<Camera>();
            s.CreateObject("Crate").AddComponent<Sprite>("art/crate.svg", Vec2{4.0f, 4.0f});
        });
        engine.Scenes().OpenFirst("S");
        engine.Step();
        // The screenshot goes beside the cache folder, not into it, so that tests listing the
        // folder see cache entries alone. TearDown does not reach it there, hence the removal
        // below.
        const fs::path shot = folder.parent_path() / (folder.filename().string() + ".png");
        EXPECT_TRUE(engine.GetRenderer().SaveScreenshot(shot));
        std::ifstream in(shot, std::ios::binary);
        pixels.assign(std::istreambuf_iterator<char>(in), {});
        fs::remove(shot);
        return true;
    }
    // Gives the first path the listing yields, or an empty path for an empty folder. Listing order
    // is unspecified, so the answer is definite only while the folder holds a single entry.
    fs::path OnlyEntry() const {
        for (const auto& e : fs::directory_iterator(folder)) {
            return e.path();
        }
        return {};
    }
    fs::path folder;
};

// The key is a hash of the source text plus the size asked for. Changing either one, a width of 91
// for 90 or a single digit in the text, must miss.
TEST_F(RasterCacheTest, AStoredRasterComesBackForTheSameSourceAndSizeOnly) {
    const RasterCache cache(folder);
    SDL_Surface* picture = Picture();
    const uint64_t source = RasterCache::HashSource("<svg width=\"9\" height=\"7\"/>");
    cache.Store(source, *picture);
    SDL_Surface* back = cache.Load(source, 90, 70);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(*picture, *back));
    SDL_FreeSurface(back);
    EXPECT_EQ(cache.Load(source, 91, 70), nullptr) << "another size";
    EXPECT_EQ(cache.Load(RasterCache::HashSource("<svg width=\"9\" height=\"8\"/>"), 90, 70), nullptr)
        << "the file was edited: its old raster is stale";
    SDL_FreeSurface(picture);
}

// Each case spoils a freshly stored entry in one way, expects Load to give null, then stores again
// over the spoilt file and expects the picture back.
TEST_F(RasterCacheTest, DamagedEntriesAreIgnored) {
    SDL_Surface* picture = Picture();
    const uint64_t source = 42;
    // Each way a file on disk can go wrong: it must read as missing, never as a picture.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> damage{
        {"cut short", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
        {"grown", [](const fs::path& p) { std::ofstream(p, std::ios::app | std::ios::binary) << 'x'; }},
        {"empty", [](const fs::path& p) { fs::resize_file(p, 0); }},
        {"a pixel flipped",
         [](const fs::path& p) {
             // Opening for both reading and writing keeps the contents; out alone would truncate
             // the file and turn this into the "empty" case. The length stays the same, so the
             // length cannot give the damage away.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(40 + 1234);
             f.put('\x7f');
         }},
        {"wrong magic",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.put('X');
         }},
        {"another version",
         [](const fs::path& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(8);
             f.put('\x09');
         }},
        {"another source",
         [](const fs::path& p) {
             // The source is 42, or 0x2A, and none of its bytes is 0x01, so the byte written here
             // is a real change wherever in the stored number it lands.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(24);
             f.put('\x01');
         }},
        {"a height that lies",
         [](const fs::path& p) {
             // Neither 90 (0x5A) nor 70 (0x46) contains a byte of 0x10, so the stored size is sure
             // to differ from the one asked for.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(16);
             f.put('\x10');
         }},
    };
    for (const auto& [what, spoil] : damage) {
        // Clearing the folder for each case leaves one entry, which makes OnlyEntry's answer the
        // file just stored.
        fs::remove_all(folder);
        const RasterCache cache(folder);
        cache.Store(source, *picture);
        const fs::path entry = OnlyEntry();
        ASSERT_FALSE(entry.empty()) << what;
        spoil(entry);
        EXPECT_EQ(cache.Load(source, 90, 70), nullptr) << what;
        // Rebuilt: storing again makes it good.
        cache.Store(source, *picture);
        SDL_Surface* back = cache.Load(source, 90, 70);
        ASSERT_NE(back, nullptr) << what;
        EXPECT_TRUE(SamePixels(*picture, *back)) << what;
        SDL_FreeSurface(back);
    }
    SDL_FreeSurface(picture);
}

// A texture reads an entry some time after a worker looked at its header, while another start may
// rewrite or prune the folder: only the very raster looked at may be read.
TEST_F(RasterCacheTest, AnEntryReadIntoPlaceIsTheOneLookedAt) {
    // Each case stores the picture, peeks at its header, reads it once with success, then changes
    // the file and reads again with the header from before the change. The second read must fail.
    SDL_Surface* picture = Picture();
    constexpr uint64_t source = 42;
    const std::vector<std::pair<const char*, std::function<void(const RasterCache&, const fs::path&)>>>
        changes{
            {"removed", [](const RasterCache&, const fs::path& p) { fs::remove(p); }},
            {"cut short", [](const RasterCache&, const fs::path& p) { fs::resize_file(p, 1000); }},
            {"a pixel flipped",
             [](const RasterCache&, const fs::path& p) {
                 // Counted from offset 40, byte 999 is the last byte of pixel 249 (249 * 4 + 3).
                 // On a little-endian machine that is the alpha byte, 0xFF in every pixel of the
                 // picture, so 0x7F always changes it.
                 std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                 f.seekp(40 + 999);
                 f.put('\x7f');
             }},
            {"replaced by a raster of another size",
             [](const RasterCache& cache, const fs::path&) {
                 // 70 x 90 has the same 6300 pixels as 90 x 70, so the amount of pixel data is
                 // equal and only the recorded shape or the contents can tell them apart. The
                 // longer Store call passes the key's size separately from the surface's own.
                 SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, 70, 90, 32, SDL_PIXELFORMAT_ABGR8888);
                 SDL_FillRect(other, nullptr, 0xFF00FF00u);
                 cache.Store(source, 90, 70, *other);
                 SDL_FreeSurface(other);
             }},
            {"replaced by a raster of another format",
             [](const RasterCache& cache, const fs::path&) {
                 SDL_Surface* same = Picture();
                 // ARGB8888 also takes four bytes a pixel, so size and data length match and only
                 // the format and the order of the colour bytes differ.
                 SDL_Surface* other = SDL_ConvertSurfaceFormat(same, SDL_PIXELFORMAT_ARGB8888, 0);
                 cache.Store(source, *other);
                 SDL_FreeSurface(other);
                 SDL_FreeSurface(same);
             }},
        };
    std::vector<Uint32> pixels(90 * 70);
    for (const auto& [what, change] : changes) {
        fs::remove_all(folder);
        const RasterCache cache(folder);
        cache.Store(source, *picture);
        const auto entry = cache.Peek(source, 90, 70);
        ASSERT_TRUE(entry.has_value()) << what;
        EXPECT_EQ(entry->w, 90);
        EXPECT_EQ(entry->h, 70);
        EXPECT_EQ(entry->format, SDL_PIXELFORMAT_ABGR8888);
        // The buffer holds 90 * 70 * 4 = 25200 bytes. Rows of 364 bytes would need 25480, so this
        // call must be refused before anything is written past the end.
        EXPECT_FALSE(cache.LoadInto(source, 90, 70, *entry, pixels.data(), 90 * 4 + 4)) << "rows not packed";
        ASSERT_TRUE(cache.LoadInto(source, 90, 70, *entry, pixels.data(), 90 * 4)) << what;
        EXPECT_EQ(std::memcmp(pixels.data(), picture->pixels, pixels.size() * 4), 0) << what;
        // The successful read above shows the entry was there before the change. The old header in
        // entry is deliberately not refreshed, since a new Peek would describe the changed file.
        change(cache, OnlyEntry().empty() ? folder / "gone" : OnlyEntry());
        EXPECT_FALSE(cache.LoadInto(source, 90, 70, *entry, pixels.data(), 90 * 4)) << what;
    }
    SDL_FreeSurface(picture);
}

// A cache built without a folder accepts Store and Load as calls that do nothing, so callers need
// not test Enabled first.
TEST_F(RasterCacheTest, WithoutAFolderNothingIsReadOrWritten) {
    const RasterCache off;
    EXPECT_FALSE(off.Enabled());
    SDL_Surface* picture = Picture();
    off.Store(1, *picture);
    EXPECT_EQ(off.Load(1, 90, 70), nullptr);
    SDL_FreeSurface(picture);
}

TEST_F(RasterCacheTest, TheDefaultFolderFollowsXdgCacheHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // oldXdg serves only to tell an unset variable from an empty one, which keepXdg cannot do.
    const std::string keepXdg = oldXdg != nullptr ? oldXdg : "";
    setenv("XDG_CACHE_HOME", "/var/tmp/somewhere", 1);
    EXPECT_EQ(RasterCache::DefaultFolder(), fs::path("/var/tmp/somewhere/cratefall"));
    // The XDG rules accept absolute paths only, so a relative value counts as unset and the folder
    // under HOME is used.
    setenv("XDG_CACHE_HOME", "relative/is/ignored", 1);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        EXPECT_EQ(RasterCache::DefaultFolder(), fs::path(home) / ".cache" / "cratefall");
    }
    if (oldXdg != nullptr) {
        setenv("XDG_CACHE_HOME", keepXdg.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }
}

// The renderer on a second start reads its art from the cache instead of rasterising it, and a
// spoilt entry is rebuilt.
TEST_F(RasterCacheTest, ASecondStartDrawsFromTheCache) {
    // The last argument 0 leaves a driver already chosen in the environment alone.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto frame = [&](std::vector<unsigned char>& pixels) { return DrawCrate({}, pixels); };
    std::vector<unsigned char> first;
    if (!frame(first)) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    const fs::path entry = OnlyEntry();
    ASSERT_FALSE(entry.empty()) << "the crate's raster was stored";

    std::vector<unsigned char> second;
    ASSERT_TRUE(frame(second));
    EXPECT_EQ(first, second) << "the cached raster draws the same picture";

    // Swap in a valid entry of another picture under the same key: the next start must show it.
    unsigned long long source = 0;
    int w = 0;
    int h = 0;
    // The file name carries the key as 16 hex digits, width and height. Reading it back gives the
    // size the sprite was really drawn at, without repeating the renderer's arithmetic here.
    ASSERT_EQ(std::sscanf(entry.filename().string().c_str(), "%16llx-%dx%d", &source, &w, &h), 3);
    SDL_Surface* red = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(red, nullptr, SDL_MapRGBA(red->format, 255, 0, 0, 255));
    // The red surface has the size from the name, so it replaces the crate's entry and is valid in
    // itself. A frame that still showed the crate would prove the cache was not read.
    RasterCache(folder).Store(source, *red);
    SDL_FreeSurface(red);
    std::vector<unsigned char> swapped;
    ASSERT_TRUE(frame(swapped));
    EXPECT_NE(first, swapped) << "the second start read the cache instead of rasterising";

    // After the cut the file is exactly 100 bytes, so a larger size at the end shows that it was
    // written again.
    fs::resize_file(entry, 100);
    std::vector<unsigned char> third;
    ASSERT_TRUE(frame(third));
    EXPECT_EQ(first, third) << "a spoilt entry is rasterised again";
    EXPECT_GT(fs::file_size(entry), 100u) << "and written afresh";
}

TEST_F(RasterCacheTest, ArtPreparedOnDiskIsTheRasterItsFirstDrawWouldMake) {
    EXPECT_FALSE(Renderer::PrepareOnDisk({}, "art/crate.svg", 120, 120)) << "no cache: nothing prepared";
    EXPECT_FALSE(Renderer::PrepareOnDisk(folder, "art/crate.svg", 32, 32)) << "small art is made in place";
    EXPECT_FALSE(fs::exists(folder));

    // Square art asked for at sizes it does not come out at exactly (rounded up a pixel, or kept
    // square): a draw asks by the size it wants, so that is the key that must find it.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{120, 120}, {120, 100}}) {
        ASSERT_TRUE(Renderer::PrepareOnDisk(folder, "art/crate.svg", w, h)) << w << "x" << h;
        unsigned long long source = 0;
        int ew = 0;
        int eh = 0;
        // On the second round the folder already holds the 120 x 120 entry, so the right one is
        // picked by the size in its name. If none fits, ew and eh keep the last name read and the
        // assertions below fail.
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            if (std::sscanf(name.c_str(), "%16llx-%dx%d", &source, &ew, &eh) == 3 && ew == w && eh == h) {
                break;
            }
        }
        ASSERT_EQ(ew, w);
        ASSERT_EQ(eh, h);
        SDL_Surface* stored = RasterCache(folder).Load(source, w, h);
        SDL_Surface* made = Renderer::Rasterise("art/crate.svg", w, h);
        ASSERT_NE(stored, nullptr) << w << "x" << h;
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(SamePixels(*stored, *made)) << w << "x" << h;
        SDL_FreeSurface(stored);
        SDL_FreeSurface(made);
    }

    // A spoilt entry is not taken as prepared: it is made again.
    for (const auto& e : fs::directory_iterator(folder)) {
        // Both entries are cut to 100 bytes but only 120 x 120 is prepared again, so one file
        // above 100 bytes is enough.
        fs::resize_file(e.path(), 100);
    }
    ASSERT_TRUE(Renderer::PrepareOnDisk(folder, "art/crate.svg", 120, 120));
    bool remade = false;
    for (const auto& e : fs::directory_iterator(folder)) {
        remade = remade || fs::file_size(e.path()) > 100u;
    }
    EXPECT_TRUE(remade);
}

TEST_F(RasterCacheTest, ArtBegunAheadDrawsTheSameAndWhatIsNotDrawnGoesToDisk) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto frame = [&](std::vector<ArtAhead> ahead, std::vector<unsigned char>& pixels) {
        return DrawCrate(std::move(ahead), pixels);
    };
    std::vector<unsigned char> plain;
    if (!frame({}, plain)) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    unsigned long long source = 0;
    int w = 0;
    int h = 0;
    ASSERT_EQ(std::sscanf(OnlyEntry().filename().string().c_str(), "%16llx-%dx%d", &source, &w, &h), 3);

    // Without this the crate could come from the entry the plain frame left, and the art begun
    // ahead would go untested.
    fs::remove_all(folder);
    std::vector<unsigned char> ahead;
    // The crate is asked for at the size its draw uses, taken from the stored name. The coin is in
    // no scene object, so its entry can come only from the work begun ahead.
    ASSERT_TRUE(frame({{"art/crate.svg", w, h}, {"art/coin.svg", 100, 100}}, ahead));
    EXPECT_EQ(plain, ahead) << "the crate begun ahead is the crate drawn";
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
        entries.push_back(e.path().filename().string());
    }
    std::sort(entries.begin(), entries.end());
    ASSERT_EQ(entries.size(), 2u) << "the crate, and the coin no frame drew";
    // Each side says whether a name lacks the coin's size, so unequal answers mean exactly one of
    // the two entries is the coin. This relies on the crate not being drawn at 100 x 100 itself.
    EXPECT_NE(entries[0].find("-100x100.raster") == std::string::npos,
              entries[1].find("-100x100.raster") == std::string::npos);
}

} // namespace
} // namespace engine::test
