// The renderer's text cache at its limit: a text asked for again with its outline, just as the cache
// makes room, is made afresh rather than written into an entry that room-making has dropped; and the
// cache holds no more pixels than its budget, the texts unused longest going first.

#include "render/TextCache.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::test {
namespace {

class TextCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        sdl = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(sdl, nullptr);
        cache = std::make_unique<TextCache>();
        cache->SetRenderer(sdl);
    }
    void TearDown() override {
        cache.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(target);
        TTF_Quit();
    }
    SDL_Surface* target = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<TextCache> cache;
};

TEST_F(TextCacheTest, AnOldTextWantedWithItsOutlineAsTheCacheMakesRoomIsMadeAfresh) {
    cache->BeginFrame();
    ASSERT_NE(cache->Get("old", 20, false), nullptr);
    cache->SetBudget(cache->Bytes()); // full with it
    cache->BeginFrame();
    ASSERT_NE(cache->Get("newer", 20, false), nullptr); // the old text goes to make room
    EXPECT_TRUE(cache->TakeFreed());
    cache->BeginFrame();
    const TextCache::Text* again = cache->Get("old", 20, true);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->fill, nullptr);
    EXPECT_NE(again->outline, nullptr);
    EXPECT_GT(again->w, 0);
    EXPECT_TRUE(cache->TakeFreed());
    EXPECT_EQ(cache->Get("old", 20, true), again) << "kept for the next frame";
}

TEST_F(TextCacheTest, StaysWithinItsBudgetAndKeepsWhatThisFrameDraws) {
    cache->BeginFrame();
    const TextCache::Text* first = cache->Get("score 0", 40, true);
    ASSERT_NE(first, nullptr);
    const size_t one = first->bytes;
    ASSERT_GT(one, 0u);
    cache->SetBudget(4 * one);
    for (int i = 1; i < 50; ++i) { // a score counting up, one new text each frame
        cache->BeginFrame();
        ASSERT_NE(cache->Get("score " + std::to_string(i % 10), 40, true), nullptr);
        EXPECT_LE(cache->Bytes(), 4 * one + one / 2) << "after text " << i;
    }
    cache->BeginFrame();
    // One frame that draws more than the budget holds keeps every text it draws.
    std::vector<const TextCache::Text*> drawn;
    for (int i = 0; i < 8; ++i) {
        drawn.push_back(cache->Get("line " + std::to_string(i), 40, true));
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(cache->Get("line " + std::to_string(i), 40, true), drawn[static_cast<size_t>(i)]);
    }
}

TEST_F(TextCacheTest, AZoomingTextIsDrawnFromOneHeightUntilItComesToRest) {
    cache->BeginFrame();
    const TextCache::Text* first = cache->Get("Choose a character", 20, true);
    ASSERT_NE(first, nullptr);
    const size_t one = cache->Bytes();
    for (int px = 21; px < 60; ++px) {
        cache->BeginFrame();
        EXPECT_EQ(cache->Get("Choose a character", px, true), first) << "height " << px;
    }
    EXPECT_EQ(cache->Bytes(), one) << "nothing rendered for a passing height";
    const TextCache::Text* rest = first;
    for (unsigned long long draw = 0; draw < TextCache::RestDraws; ++draw) {
        cache->BeginFrame();
        rest = cache->Get("Choose a character", 60, true);
    }
    ASSERT_NE(rest, first);
    EXPECT_EQ(rest->px, 60);
    EXPECT_NE(rest->outline, nullptr);
    cache->SetExact(true);
    cache->BeginFrame();
    EXPECT_EQ(cache->Get("Choose a character", 33, true)->px, 33) << "exact: rendered at once";
}

} // namespace
} // namespace engine::test
