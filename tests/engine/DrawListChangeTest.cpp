// A frame drawn only where it differs from the last one must end up pixel for pixel as the whole
// frame drawn afresh, and the part drawn must stay small when little changed: a crate that appears,
// one that goes, two far apart that move.

#include "render/DrawList.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace engine::test {
namespace {

constexpr int W = 320;
constexpr int H = 180;

// A software renderer on a plain surface: the same drawing code as a window's, without a window.
struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* crate = nullptr;
    SDL_Texture* strip = nullptr;

    Canvas() {
        crate = Solid(24, 24, 0xC0804020u, SDL_BLENDMODE_BLEND);
        strip = Solid(W, 16, 0xFF000000u, SDL_BLENDMODE_BLEND);
    }
    ~Canvas() {
        SDL_DestroyTexture(crate);
        SDL_DestroyTexture(strip);
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Texture* Solid(int w, int h, Uint32 argb, SDL_BlendMode blend) const {
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        const std::vector<Uint32> pixels(static_cast<size_t>(w) * h, argb);
        SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
        SDL_SetTextureBlendMode(t, blend);
        return t;
    }
    std::vector<Uint32> Pixels() {
        SDL_RenderFlush(sdl);
        std::vector<Uint32> out(static_cast<size_t>(W) * H);
        for (int y = 0; y < H; ++y) {
            std::memcpy(&out[static_cast<size_t>(y) * W],
                        static_cast<const Uint8*>(surface->pixels) + y * surface->pitch, W * 4);
        }
        return out;
    }
};

// A level's frame: a sky, a gradient of bands, crates at `crates` (x, y), a score box at top right.
DrawList Frame(const Canvas& c, const std::vector<SDL_FPoint>& crates, Uint8 score) {
    DrawList list;
    const SDL_Rect view{0, 0, W, H};
    list.Clip(&view);
    list.Fill({0, 0, W, H}, {90, 140, 200, 255}, SDL_BLENDMODE_NONE);
    for (int band = 0; band < 6; ++band) {
        list.Fill({0, 100.0f + band * 12.0f, W, 12}, {40, Uint8(80 + band * 20), 30, 160},
                  SDL_BLENDMODE_BLEND);
    }
    for (const SDL_FPoint& at : crates) {
        list.Copy(c.crate, {255, 255, 255, 255}, nullptr, {at.x, at.y, 24, 24});
    }
    list.Clip(nullptr);
    list.Fill({W - 60.0f, 4, 56, 14}, {score, 200, 40, 255}, SDL_BLENDMODE_BLEND);
    return list;
}

TEST(DrawListChangeTest, DrawingOnlyTheChangedAreasGivesTheWholeFrame) {
    Canvas c;
    ASSERT_NE(c.sdl, nullptr) << SDL_GetError();
    const struct {
        const char* what;
        DrawList before;
        DrawList after;
        long long mostPixels; // the changed areas together stay under this
    } cases[] = {
        {"a crate appears", Frame(c, {{40, 20}}, 10), Frame(c, {{40, 20}, {200, 60}}, 10), 30 * 30},
        {"a crate goes", Frame(c, {{40, 20}, {200, 60}, {120, 110}}, 10),
         Frame(c, {{40, 20}, {120, 110}}, 10), 30 * 30},
        {"a crate falls at one side, the score changes at the other", Frame(c, {{10, 120}, {150, 30}}, 10),
         Frame(c, {{10, 124}, {150, 30}}, 90), 2 * 30 * 30 + 60 * 18},
        {"many crates fall", Frame(c, {{10, 10}, {60, 40}, {110, 70}, {160, 100}, {210, 130}, {260, 10}}, 10),
         Frame(c, {{10, 14}, {60, 44}, {110, 74}, {160, 104}, {210, 134}, {260, 14}}, 10), W * H / 3},
    };
    for (const auto& k : cases) {
        k.before.Replay(c.sdl);
        std::vector<SDL_Rect> areas;
        ASSERT_TRUE(k.after.ChangedAreas(k.before, W, H, areas)) << k.what;
        ASSERT_LE(areas.size(), DrawList::MaxAreas) << k.what;
        long long pixels = 0;
        for (const SDL_Rect& a : areas) {
            pixels += static_cast<long long>(a.w) * a.h;
            k.after.Replay(c.sdl, &a);
        }
        EXPECT_GT(pixels, 0) << k.what;
        EXPECT_LE(pixels, k.mostPixels) << k.what;
        const std::vector<Uint32> partly = c.Pixels();
        k.after.Replay(c.sdl);
        EXPECT_EQ(partly, c.Pixels()) << k.what;
    }
}

TEST(DrawListChangeTest, AChangedClipOrClearAsksForAWholeRedraw) {
    Canvas c;
    DrawList before = Frame(c, {{40, 20}}, 10);
    const SDL_Rect smaller{0, 0, W / 2, H};
    DrawList reclipped;
    reclipped.Clip(&smaller);
    reclipped.Append(before);
    DrawList cleared;
    cleared.ClearTarget({0, 0, 0, 255});
    cleared.Append(before);
    std::vector<SDL_Rect> areas;
    EXPECT_FALSE(reclipped.ChangedAreas(before, W, H, areas));
    EXPECT_FALSE(cleared.ChangedAreas(before, W, H, areas));
    EXPECT_TRUE(before.ChangedAreas(before, W, H, areas));
    EXPECT_TRUE(areas.empty());
}

// The shade that fades in behind a panel is kept apart from what lies under it: the part before the
// shade and the shade replayed one after the other draw the same frame, under the same clip.
TEST(DrawListChangeTest, TheShadeOverTheWholeWindowSplitsOffAndDrawsTheSame) {
    Canvas c;
    DrawList list = Frame(c, {{40, 20}, {200, 60}}, 10);
    const SDL_Rect inset{0, 8, W, H - 16};
    list.Clip(&inset);
    const size_t shade = list.Size();
    for (int y = 0; y < H; y += 16) {
        const SDL_Rect src{0, 0, W, std::min(16, H - y)};
        list.Copy(c.strip, {255, 255, 255, 120}, &src, {0, float(y), W, float(src.h)});
    }
    list.Copy(c.crate, {255, 255, 255, 255}, nullptr, {140, 70, 24, 24}); // the panel's own drawing
    list.Clip(nullptr);
    list.Replay(c.sdl);
    const std::vector<Uint32> whole = c.Pixels();

    EXPECT_EQ(list.VeilStart(W, H), shade);
    EXPECT_EQ(Frame(c, {{40, 20}}, 10).VeilStart(W, H), Frame(c, {{40, 20}}, 10).Size()) << "no shade";
    DrawList tail;
    list.SplitAt(shade, tail);
    EXPECT_EQ(list.Size(), shade);
    list.Replay(c.sdl);
    tail.Replay(c.sdl);
    EXPECT_EQ(c.Pixels(), whole);
}

// A level's background, copied without blending over the whole window, hides the sky colour under
// it: that fill is never drawn. Blended, flipped or translucent, it hides nothing.
TEST(DrawListChangeTest, AnOpaqueBackgroundOverTheWholeWindowHidesWhatIsUnderIt) {
    Canvas c;
    SDL_Texture* opaque = c.Solid(W + 40, H + 40, 0xFF305070u, SDL_BLENDMODE_NONE);
    const struct {
        const char* what;
        SDL_Texture* texture;
        Uint8 alpha;
        bool flip;
        size_t left;
    } cases[] = {
        {"opaque", opaque, 255, false, 3},
        {"blended", c.crate, 255, false, 4},
        {"translucent", opaque, 200, false, 4},
        {"flipped", opaque, 255, true, 4},
    };
    for (const auto& k : cases) {
        DrawList list;
        list.Fill({0, 0, W, H}, {90, 140, 200, 255}, SDL_BLENDMODE_NONE);
        list.Copy(k.texture, {255, 255, 255, k.alpha}, nullptr, {-20, -20, W + 40, H + 40}, k.flip);
        list.Copy(c.crate, {255, 255, 255, 255}, nullptr, {40, 20, 24, 24});
        list.Fill({0, 0, 20, 20}, {0, 255, 0, 255}, SDL_BLENDMODE_BLEND);
        list.Replay(c.sdl);
        const std::vector<Uint32> whole = c.Pixels();
        list.DropHidden(W, H);
        EXPECT_EQ(list.Size(), k.left) << k.what;
        list.Replay(c.sdl);
        EXPECT_EQ(c.Pixels(), whole) << k.what;
    }
    SDL_DestroyTexture(opaque);
}

} // namespace
} // namespace engine::test
