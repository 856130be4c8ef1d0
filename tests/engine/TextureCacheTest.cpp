// The renderer's pictures: a zoom draws one picture scaled instead of rasterising every size it
// passes through, the size it comes to rest at is made aside, and the cache holds no more pixels
// than its budget; a picture is made at the size it is drawn at.

#include "render/TextureCache.hpp"

#include "engine/platform/Assets.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <unistd.h>

namespace engine::test {
namespace {

constexpr const char* Art = "art/crate.svg";

struct SdlFunctions {
    SDL_malloc_func malloc = nullptr;
    SDL_calloc_func calloc = nullptr;
    SDL_realloc_func realloc = nullptr;
    SDL_free_func free = nullptr;
};

// Counts the bytes SDL's allocator holds for what is allocated while one lives, and the most it held;
// SDL's own functions still do the work, so memory crosses in and out of its life safely.
class SdlBytes {
public:
    SdlBytes() {
        SDL_GetMemoryFunctions(&inner.malloc, &inner.calloc, &inner.realloc, &inner.free);
        SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, Free);
    }
    ~SdlBytes() { SDL_SetMemoryFunctions(inner.malloc, inner.calloc, inner.realloc, inner.free); }
    SdlBytes(const SdlBytes&) = delete;
    SdlBytes& operator=(const SdlBytes&) = delete;
    size_t Peak() const {
        std::lock_guard lock(mutex);
        return peak;
    }

private:
    static void Count(void* p, size_t size) {
        if (p != nullptr) {
            std::lock_guard lock(mutex);
            sizes[p] = size;
            held += size;
            peak = std::max(peak, held);
        }
    }
    static void Forget(void* p) {
        std::lock_guard lock(mutex);
        if (auto it = sizes.find(p); it != sizes.end()) {
            held -= it->second;
            sizes.erase(it);
        }
    }
    static void* Malloc(size_t size) {
        void* p = inner.malloc(size);
        Count(p, size);
        return p;
    }
    static void* Calloc(size_t n, size_t size) {
        void* p = inner.calloc(n, size);
        Count(p, n * size);
        return p;
    }
    static void* Realloc(void* old, size_t size) {
        Forget(old);
        void* p = inner.realloc(old, size);
        Count(p, size);
        return p;
    }
    static void Free(void* p) {
        Forget(p);
        inner.free(p);
    }
    static inline SdlFunctions inner;
    static inline std::mutex mutex;
    static inline std::unordered_map<void*, size_t> sizes;
    static inline size_t held = 0;
    static inline size_t peak = 0;
};

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        sdl = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(sdl, nullptr);
        cache = std::make_unique<TextureCache>();
        cache->SetRenderer(sdl);
    }
    void TearDown() override {
        cache.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
    }

    // One draw of the art at size x size, as a frame asks for it (made and asked again when new).
    SDL_Texture* Draw(int size) {
        cache->BeginFrame();
        SDL_Texture* tex = cache->Get(Art, static_cast<float>(size), static_cast<float>(size));
        if (tex == nullptr && cache->FinishPending()) {
            cache->BeginFrame();
            tex = cache->Get(Art, static_cast<float>(size), static_cast<float>(size));
        }
        return tex;
    }

    static int Width(SDL_Texture* tex) {
        int w = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &w, nullptr);
        return w;
    }

    SDL_Surface* target = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<TextureCache> cache;
};

TEST_F(TextureCacheTest, AZoomIsDrawnFromOnePictureAndItsRestingSizeIsMadeAside) {
    SDL_Texture* first = Draw(100);
    ASSERT_NE(first, nullptr);
    const size_t one = cache->Bytes();
    for (int size = 101; size < 200; size += 2) {
        EXPECT_EQ(Draw(size), first) << "size " << size << " stands in with the first picture";
    }
    EXPECT_EQ(cache->Bytes(), one) << "no picture was made for a passing size";
    SDL_Texture* rest = first;
    for (int draw = 0; draw < 2000 && rest == first; ++draw) {
        rest = Draw(200);
        if (rest == first) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the worker makes it meanwhile
        }
    }
    ASSERT_NE(rest, first);
    EXPECT_EQ(Width(rest), 200);
    EXPECT_FALSE(cache->Settling());
    EXPECT_EQ(Draw(200), rest);
}

TEST_F(TextureCacheTest, ExactDrawsMakeEverySizeAndTheBudgetDropsTheLeastRecentlyUsed) {
    cache->SetExact(true);
    SDL_Texture* small = Draw(100);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Width(small), 100);
    const size_t one = cache->Bytes();
    cache->SetBudget(3 * one);
    SDL_Texture* larger = Draw(101);
    EXPECT_EQ(Width(larger), 101);
    EXPECT_FALSE(cache->TakeFreed());
    EXPECT_EQ(Draw(100), small) << "used again: now the newest";
    SDL_Texture* third = Draw(102); // room for it only once the 101 goes, unused longest
    EXPECT_EQ(Width(third), 102);
    EXPECT_TRUE(cache->TakeFreed());
    EXPECT_LE(cache->Bytes(), 3 * one);
    EXPECT_EQ(Draw(100), small);
}

TEST_F(TextureCacheTest, ArtIsMadeAtTheSizeItIsDrawnAtEvenOutOfItsProportions) {
    // Drawn at another size than its texture, a picture would be scaled in every frame.
    cache->SetExact(true);
    const struct { int w, h; } sizes[] = {{120, 90}, {90, 120}, {301, 300}};
    for (const auto& size : sizes) {
        cache->BeginFrame();
        SDL_Texture* tex = cache->Get(Art, static_cast<float>(size.w), static_cast<float>(size.h));
        if (tex == nullptr && cache->FinishPending()) {
            tex = cache->Get(Art, static_cast<float>(size.w), static_cast<float>(size.h));
        }
        ASSERT_NE(tex, nullptr);
        int w = 0;
        int h = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, size.w);
        EXPECT_EQ(h, size.h);
    }
}

// A picture that need not hold up its first frame (an advertisement's art read back from disk) is
// made on a worker: the frames meanwhile go on without it, and the cache says it is settling.
TEST_F(TextureCacheTest, APictureAskedForWhenReadyNeverHoldsUpAFrame) {
    cache->BeginFrame();
    EXPECT_EQ(cache->GetWhenReady(Art, 80.0f, 80.0f), nullptr);
    EXPECT_FALSE(cache->FinishPending()) << "nothing for the frame to wait for";
    EXPECT_TRUE(cache->Settling());
    SDL_Texture* tex = nullptr;
    for (int i = 0; i < 2000 && tex == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cache->BeginFrame();
        tex = cache->GetWhenReady(Art, 80.0f, 80.0f);
        EXPECT_FALSE(cache->FinishPending());
    }
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Width(tex), 80);
    EXPECT_FALSE(cache->Settling());
    cache->BeginFrame();
    EXPECT_EQ(cache->GetWhenReady(Art, 80.0f, 80.0f), tex) << "kept, as any picture";
}

// Art left behind (the last level's background) goes once no draw has used it for a while, so
// memory follows what is shown rather than the budget.
TEST_F(TextureCacheTest, APictureNoDrawUsesGoesAfterAWhile) {
    cache->SetExact(true);
    ASSERT_NE(Draw(100), nullptr);
    SDL_Texture* kept = Draw(40);
    ASSERT_NE(kept, nullptr);
    const size_t both = cache->Bytes();
    for (unsigned long long i = 0; i < TextureCache::IdleDraws + 2 * TextureCache::RestDraws; ++i) {
        ASSERT_EQ(Draw(40), kept);
    }
    EXPECT_EQ(cache->Bytes(), both - 100 * 100 * 4);
    EXPECT_TRUE(cache->TakeFreed());
}

// Art made ahead for a later scene ends on disk only: the scene's first frame reads it back, and
// nothing is held in memory meanwhile.
TEST_F(TextureCacheTest, ArtPreparedAheadWaitsOnDiskNotInMemory) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cratefall-ahead-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const RasterCache disk(folder);
    cache->SetDiskCache(disk);
    cache->PrepareOnDiskAhead({{Art, 200, 150}});
    const uint64_t source = RasterCache::HashSource(Assets::ReadText(Art));
    for (int i = 0; i < 2000 && !disk.Has(source, 200, 150); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(disk.Has(source, 200, 150));
    EXPECT_EQ(cache->Bytes(), 0u);
    cache.reset(); // waits for what it still writes
    std::filesystem::remove_all(folder);
}

// On the software renderer a texture is a picture in memory of its own: a raster read back from disk
// goes straight into it, so a window-wide background is held once, not as the raster read and again
// as the texture made from it.
TEST_F(TextureCacheTest, ARasterReadBackFromDiskIsHeldOnce) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cratefall-once-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const RasterCache disk(folder);
    ASSERT_TRUE(TextureCache::PrepareOnDisk(disk, Art, 256, 256));
    cache->SetRenderer(sdl, true);
    cache->SetDiskCache(disk);
    cache->SetExact(true);
    SDL_Texture* tex = nullptr;
    size_t peak = 0;
    {
        SdlBytes counted;
        tex = Draw(256);
        peak = counted.Peak();
    }
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Width(tex), 256);
    const size_t picture = size_t{256} * 256 * 4;
    EXPECT_GE(peak, picture) << "the texture's pixels are counted";
    EXPECT_LT(peak, picture * 3 / 2) << "and nothing else of that size was held beside them";
    std::filesystem::remove_all(folder);
}

// At a scene swap the last scene's pictures go before the new one's are made: what the frame
// draws stays, the rest is freed.
TEST_F(TextureCacheTest, ASwapFreesWhatTheFrameDoesNotDraw) {
    cache->SetExact(true);
    ASSERT_NE(Draw(100), nullptr);
    SDL_Texture* kept = Draw(40);
    ASSERT_NE(kept, nullptr);
    cache->DropAllButThisFrames();
    EXPECT_EQ(cache->Bytes(), size_t{40} * 40 * 4);
    EXPECT_TRUE(cache->TakeFreed());
    cache->BeginFrame();
    EXPECT_EQ(cache->Get(Art, 40.0f, 40.0f), kept);
}

} // namespace
} // namespace engine::test
