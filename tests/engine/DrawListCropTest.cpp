// A scaled copy that reaches past the window's edge is cut to the part inside, source and target
// alike, so that the software renderer never scales it through a picture of its whole size.

#include "render/DrawList.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine::test {
namespace {

TEST(DrawListCropTest, AScaledCopyPastTheEdgeKeepsOnlyWhatIsInside) {
    const struct {
        const char* what;
        SDL_Rect src;
        SDL_FRect dst;
        bool drawn;
        SDL_Rect srcAfter;
        SDL_FRect dstAfter;
    } cases[] = {
        {"inside, scaled", {0, 0, 50, 50}, {10, 10, 100, 100}, true, {0, 0, 50, 50}, {10, 10, 100, 100}},
        {"past the edge, not scaled",
         {0, 0, 100, 100},
         {-20, 0, 100, 100},
         true,
         {0, 0, 100, 100},
         {-20, 0, 100, 100}},
        {"twice as big, half off the left",
         {0, 0, 100, 50},
         {-100, 0, 200, 100},
         true,
         {50, 0, 50, 50},
         {0, 0, 100, 100}},
        {"twice as big, off the right and bottom",
         {10, 10, 100, 100},
         {300, 300, 200, 200},
         true,
         {10, 10, 50, 50},
         {300, 300, 100, 100}},
        {"all outside", {0, 0, 10, 10}, {-300, 0, 200, 200}, false, {}, {}},
    };
    for (const auto& c : cases) {
        SDL_Rect src = c.src;
        SDL_FRect dst = c.dst;
        ASSERT_EQ(DrawList::CropToTarget(src, dst, 400, 400), c.drawn) << c.what;
        if (!c.drawn) {
            continue;
        }
        EXPECT_EQ(src.x, c.srcAfter.x) << c.what;
        EXPECT_EQ(src.y, c.srcAfter.y) << c.what;
        EXPECT_EQ(src.w, c.srcAfter.w) << c.what;
        EXPECT_EQ(src.h, c.srcAfter.h) << c.what;
        EXPECT_FLOAT_EQ(dst.x, c.dstAfter.x) << c.what;
        EXPECT_FLOAT_EQ(dst.y, c.dstAfter.y) << c.what;
        EXPECT_FLOAT_EQ(dst.w, c.dstAfter.w) << c.what;
        EXPECT_FLOAT_EQ(dst.h, c.dstAfter.h) << c.what;
    }
}

TEST(DrawListCropTest, ACutCopyStaysWithinTheTargetAtOddScales) {
    // A third of a source pixel per target pixel: the kept part is widened to whole source pixels,
    // never past the window.
    SDL_Rect src{0, 0, 37, 23};
    SDL_FRect dst{-13.3f, -7.7f, 111.0f, 69.0f};
    ASSERT_TRUE(DrawList::CropToTarget(src, dst, 64, 48));
    EXPECT_GE(dst.x, 0.0f);
    EXPECT_GE(dst.y, 0.0f);
    EXPECT_LE(dst.x + dst.w, 64.0f);
    EXPECT_LE(dst.y + dst.h, 48.0f);
    EXPECT_GE(src.x, 0);
    EXPECT_LE(src.x + src.w, 37);
    EXPECT_LE(src.y + src.h, 23);
}

// What an opaque fill of the whole window covers is not drawn at all (a level under a full-screen
// advertisement); anything less than that hides nothing.
TEST(DrawListHiddenTest, AnOpaqueFillOfTheWholeWindowDropsWhatItCovers) {
    const SDL_Rect whole{0, 0, 640, 360};
    const SDL_Rect inset{0, 20, 640, 320};
    const struct {
        const char* what;
        SDL_FRect fill;
        SDL_Color color;
        SDL_BlendMode blend;
        const SDL_Rect* clip;
        size_t left; // commands left: [clip], fill, the copy after it
    } cases[] = {
        {"whole window, clipped to it", {0, 0, 640, 360}, {9, 9, 9, 255}, SDL_BLENDMODE_NONE, &whole, 3},
        {"past the window, no clip", {-5, -5, 700, 400}, {9, 9, 9, 255}, SDL_BLENDMODE_NONE, nullptr, 2},
        {"translucent", {0, 0, 640, 360}, {9, 9, 9, 128}, SDL_BLENDMODE_BLEND, nullptr, 6},
        {"a pixel short", {1, 0, 639, 360}, {9, 9, 9, 255}, SDL_BLENDMODE_NONE, nullptr, 6},
        {"clipped to less than the window", {0, 0, 640, 360}, {9, 9, 9, 255}, SDL_BLENDMODE_NONE, &inset, 7},
    };
    for (const auto& c : cases) {
        DrawList list;
        list.ClearTarget({0, 0, 0, 255});
        list.Fill({10, 10, 50, 50}, {255, 0, 0, 255}, SDL_BLENDMODE_NONE);
        list.Geometry(nullptr, std::vector<SDL_Vertex>(3));
        list.Fill({0, 0, 20, 20}, {0, 255, 0, 255}, SDL_BLENDMODE_BLEND);
        if (c.clip != nullptr) {
            list.Clip(c.clip);
        }
        list.Fill(c.fill, c.color, c.blend);
        list.Fill({5, 5, 10, 10}, {0, 0, 255, 255}, SDL_BLENDMODE_BLEND);
        list.DropHidden(640, 360);
        EXPECT_EQ(list.Size(), c.left) << c.what;
    }
}

} // namespace
} // namespace engine::test
