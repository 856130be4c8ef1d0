// The renderer's text cache at its limit: a text asked for again with its outline, just as the cache
// makes room, is made afresh rather than written into an entry that room-making has dropped.

#include "render/TextCache.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

namespace engine::test {
namespace {

TEST(TextCacheTest, AnOldTextWantedWithItsOutlineAsTheCacheMakesRoomIsMadeAfresh) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        TextCache cache;
        cache.SetRenderer(sdl);
        cache.BeginFrame();
        ASSERT_NE(cache.Get("old", 20, false), nullptr);
        cache.BeginFrame();
        for (int i = 0; i < 255; ++i) { // the cache is full with these
            ASSERT_NE(cache.Get("text " + std::to_string(i), 20, false), nullptr);
        }
        cache.BeginFrame();
        const TextCache::Text* again = cache.Get("old", 20, true); // the oldest entry goes now
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again->fill, nullptr);
        EXPECT_NE(again->outline, nullptr);
        EXPECT_GT(again->w, 0);
        EXPECT_TRUE(cache.TakeFreed());
        EXPECT_EQ(cache.Get("old", 20, true), again) << "kept for the next frame";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
    TTF_Quit();
}

} // namespace
} // namespace engine::test
