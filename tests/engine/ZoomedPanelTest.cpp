// A panel that zooms is drawn as one picture of itself at rest, scaled: its parts must land where
// they would if each were scaled, a change inside it must show while it is still scaled, and at rest
// it must look exactly as if it had never zoomed. Big veils of several colours must not make each
// other's strips again, or every frame is drawn and presented anew. A panel's art can be made
// ahead into the disk cache.

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Assets.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace engine::test {
namespace {

constexpr Color Red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color Blue{0.0f, 0.0f, 1.0f, 1.0f};

EngineDef Def() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EngineDef def;
    def.headless = false;
    def.windowWidth = 640; // half the reference canvas: one window pixel is two canvas units
    def.windowHeight = 360;
    def.fixedFrameTime = 1.0 / 60.0;
    return def;
}

class ZoomedPanelTest : public ::testing::Test {
protected:
    ZoomedPanelTest() : engine(Def()) {}
    void SetUp() override {
        if (engine.GetRenderer().Headless()) {
            GTEST_SKIP() << "no offscreen video driver here";
        }
        engine.Scenes().Register("Stage", [this](Scene& s) {
            // A red 600 x 400 panel in the middle, a blue 80 x 80 dot 200 right and 100 up of its centre.
            GameObject& p = s.CreateObject("Panel");
            panel = &p.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{600.0f, 400.0f});
            panel->drawAsOne = true;
            p.AddComponent<Image>().color = Red;
            GameObject& d = p.CreateChild("Dot");
            d.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{80.0f, 80.0f});
            d.GetTransform().SetLocalPosition({200.0f, 100.0f, 0.0f});
            dot = &d.AddComponent<Image>();
            dot->color = Blue;
        });
        engine.Scenes().OpenFirst("Stage");
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step();
        }
    }
    void Zoom(float s) { panel->GetTransform().SetLocalScale({s, s, 1.0f}); }
    std::vector<Uint32> Pixels() {
        SDL_Renderer* r = SDL_GetRenderer(engine.GetRenderer().Window());
        std::vector<Uint32> px(640 * 360);
        EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4), 0);
        return px;
    }
    static Uint32 At(const std::vector<Uint32>& px, int x, int y) {
        return px[static_cast<size_t>(y) * 640 + x] & 0xFFFFFFu;
    }
    Engine engine;
    UiElement* panel = nullptr;
    Image* dot = nullptr;
};

TEST_F(ZoomedPanelTest, ItsPartsLandWhereTheirOwnScalingPutsThem) {
    for (const float s : {0.5f, 0.8f, 1.04f}) {
        Zoom(s);
        Frames(1);
        const std::vector<Uint32> px = Pixels();
        // The dot's centre: (320 + 100 s, 180 - 50 s); its half side 20 s; the panel's half width 150 s.
        const int x = static_cast<int>(320.0f + 100.0f * s);
        const int y = static_cast<int>(180.0f - 50.0f * s);
        EXPECT_EQ(At(px, x, y), 0x0000FFu) << "the dot's centre at scale " << s;
        EXPECT_EQ(At(px, x + static_cast<int>(30.0f * s), y), 0xFF0000u) << "beside the dot at scale " << s;
        EXPECT_EQ(At(px, static_cast<int>(320.0f - 140.0f * s), 180), 0xFF0000u) << "the panel's left part";
        EXPECT_NE(At(px, static_cast<int>(320.0f - 160.0f * s), 180), 0xFF0000u) << "left of the panel";
    }
}

TEST_F(ZoomedPanelTest, AChangeInsideItShowsWhileItIsScaled) {
    Zoom(0.5f);
    Frames(2);
    const unsigned long long before = engine.GetRenderer().PresentedFrames();
    dot->color = {0.0f, 1.0f, 0.0f, 1.0f};
    Frames(1);
    EXPECT_EQ(engine.GetRenderer().PresentedFrames(), before + 1);
    EXPECT_EQ(At(Pixels(), 370, 155), 0x00FF00u);
}

TEST_F(ZoomedPanelTest, AtRestItLooksAsIfItHadNeverZoomed) {
    const std::vector<Uint32> never = Pixels();
    for (const float s : {0.6f, 0.9f, 1.04f, 1.0f}) {
        Zoom(s);
        Frames(1);
    }
    EXPECT_TRUE(Pixels() == never);
}

// The pictures kept for a panel's closing zoom are a window's worth of pixels each: once the scene
// that drew the panel has gone they go too, before the next scene makes its own art.
TEST_F(ZoomedPanelTest, ItsPicturesGoWithItsScene) {
    Zoom(0.5f);
    Frames(2);
    ASSERT_GT(engine.GetRenderer().PanelPictureBytes(), 0u);
    engine.Scenes().Register("Empty", [](Scene& s) { s.CreateObject("Nothing"); });
    engine.Scenes().LoadScene("Empty");
    Frames(2);
    EXPECT_EQ(engine.GetRenderer().PanelPictureBytes(), 0u);
}

// Under an open panel, at rest or zooming, the rest of the window is drawn through one picture of
// it, started from what the window showed before the panel opened; what moves there must still show
// where it is now, as a whole redraw would show it.
TEST(PanelBackdropTest, WhatMovesUnderAnOpenPanelShowsWhereItIs) {
    Engine engine(Def());
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    GameObject* block = nullptr;
    GameObject* veil = nullptr;
    UiElement* panel = nullptr;
    engine.Scenes().Register("Stage", [&](Scene& s) {
        GameObject& ground = s.CreateObject("Ground");
        ground.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{1280.0f, 720.0f});
        ground.AddComponent<Image>().color = {1.0f, 1.0f, 1.0f, 1.0f};
        GameObject& b = s.CreateObject("Block");
        b.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{60.0f, 60.0f});
        b.AddComponent<Image>().color = {0.0f, 1.0f, 0.0f, 1.0f};
        b.GetTransform().SetLocalPosition({-500.0f, 250.0f, 0.0f});
        block = &b;
        GameObject& shade = s.CreateObject("Shade");
        shade.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{1280.0f, 720.0f});
        shade.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.5f};
        shade.SetActive(false);
        veil = &shade;
        GameObject& p = s.CreateObject("Panel");
        panel = &p.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{400.0f, 300.0f});
        panel->drawAsOne = true;
        p.AddComponent<Image>().color = Red;
        p.SetActive(false);
    });
    engine.Scenes().OpenFirst("Stage");
    engine.Step();
    engine.Step();
    // It opens as the block moves on: the picture under it starts from the window's last frame.
    panel->Object().SetActive(true);
    veil->SetActive(true);
    SDL_Renderer* r = SDL_GetRenderer(engine.GetRenderer().Window());
    const auto pixels = [r] {
        std::vector<Uint32> px(640 * 360);
        EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), 640 * 4), 0);
        return px;
    };
    for (const float s : {0.5f, 0.8f, 1.0f, 1.0f, 1.0f, 0.7f}) {
        panel->GetTransform().SetLocalScale({s, s, 1.0f});
        block->GetTransform().SetLocalPosition(block->GetTransform().LocalPosition() +
                                               Vec3{40.0f, -20.0f, 0.0f});
        engine.Step();
        const std::vector<Uint32> drawn = pixels();
        EXPECT_EQ(drawn[340 * 640 + 20] & 0xFFFFFFu, 0x7F7F7Fu)
            << "the ground under the shade at scale " << s;
        engine.GetRenderer().Invalidate();
        engine.Step();
        EXPECT_TRUE(drawn == pixels()) << "at scale " << s;
    }
    // The block, under the shade, where it went: 6 steps of (40, -20) canvas units from (-500, 250).
    const std::vector<Uint32> px = pixels();
    EXPECT_EQ(px[static_cast<size_t>(180 - (250 - 120) / 2) * 640 + (320 + (-500 + 240) / 2)] & 0xFFFFFFu,
              0x007F00u);
}

TEST(VeilStripTest, BigVeilsOfTwoColoursLeaveAStillScreenAlone) {
    Engine engine(Def());
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    engine.Scenes().Register("Stage", [](Scene& s) {
        // Each big enough (in window pixels) to be drawn through a strip of its colour.
        GameObject& shade = s.CreateObject("Shade");
        shade.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{1280.0f, 720.0f});
        shade.AddComponent<Image>().color = {0.0f, 0.0f, 0.0f, 0.5f};
        GameObject& veil = s.CreateObject("Veil");
        veil.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{700.0f, 600.0f});
        veil.AddComponent<Image>().color = {0.1f, 0.1f, 0.3f, 0.5f};
    });
    engine.Scenes().OpenFirst("Stage");
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    const unsigned long long shown = engine.GetRenderer().PresentedFrames();
    for (int i = 0; i < 30; ++i) {
        engine.Step();
    }
    EXPECT_EQ(engine.GetRenderer().PresentedFrames(), shown);
}

// A panel's pictures, its hidden parts too, can be made into the disk cache before it first opens,
// at the sizes it will draw them at.
TEST(PanelArtAheadTest, APanelsPicturesWaitOnDiskAtTheirDrawnSizes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cratefall-panel-ahead-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    EngineDef def = Def();
    def.rasterCache = folder;
    Engine engine(std::move(def));
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    GameObject* panel = nullptr;
    engine.Scenes().Register("Stage", [&panel](Scene& s) {
        GameObject& p = s.CreateObject("Panel");
        p.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{400.0f, 200.0f});
        p.AddComponent<Image>("art/crate.svg").preserveAspect = false;
        GameObject& hidden = p.CreateChild("Hidden");
        hidden.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{300.0f, 160.0f});
        hidden.AddComponent<Image>("art/panel.svg").preserveAspect = false;
        hidden.SetActive(false);
        p.SetActive(false);
        panel = &p;
    });
    engine.Scenes().OpenFirst("Stage");
    engine.Step();
    engine.GetRenderer().PrepareOnDiskAhead(*panel);
    const RasterCache disk(folder);
    const auto has = [&disk](const char* asset, int w, int h) {
        const uint64_t source = RasterCache::HashSource(Assets::ReadText(asset));
        for (int i = 0; i < 2000 && !disk.Has(source, w, h); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return disk.Has(source, w, h);
    };
    EXPECT_TRUE(has("art/crate.svg", 200, 100)); // half the reference canvas
    EXPECT_TRUE(has("art/panel.svg", 150, 80));
    std::filesystem::remove_all(folder);
}

// A panel's texts are rendered ahead, a frame at a time, at the sizes its first opening draws them
// at: the opening, zooming, renders none of them.
TEST(PanelArtAheadTest, APanelsTextsAreMadeAheadAtTheSizesItsOpeningDrawsThem) {
    Engine engine(Def());
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    GameObject* panel = nullptr;
    GameObject* box = nullptr;
    engine.Scenes().Register("Stage", [&](Scene& s) {
        GameObject& p = s.CreateObject("Panel");
        p.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{800.0f, 500.0f});
        GameObject& b = p.CreateChild("Box");
        auto& e = b.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{700.0f, 400.0f});
        e.drawAsOne = true;
        b.GetTransform().SetLocalScale({0.0f, 0.0f, 1.0f}); // shut
        b.AddComponent<Image>().color = Red;
        for (const char* text : {"Choose a character", "Close", "1,200"}) {
            GameObject& t = b.CreateChild(text);
            t.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{500.0f, 80.0f});
            t.AddComponent<Label>(text, 48.0f);
        }
        p.SetActive(false);
        panel = &p;
        box = &b;
    });
    engine.Scenes().OpenFirst("Stage");
    engine.Step();
    const size_t before = engine.GetRenderer().TextBytes();
    engine.GetRenderer().PrepareOnDiskAhead(*panel);
    EXPECT_TRUE(engine.GetRenderer().Settling());
    for (int i = 0; i < 4; ++i) {
        engine.Step();
    }
    EXPECT_FALSE(engine.GetRenderer().Settling());
    const size_t ahead = engine.GetRenderer().TextBytes();
    EXPECT_GT(ahead, before);
    EXPECT_EQ(box->GetTransform().LocalScale().x, 0.0f) << "laid out at rest, then left as it was";
    panel->SetActive(true);
    for (const float s : {0.2f, 0.5f, 0.9f}) {
        box->GetTransform().SetLocalScale({s, s, 1.0f});
        engine.Step();
        EXPECT_EQ(engine.GetRenderer().TextBytes(), ahead) << "at scale " << s;
    }
}

} // namespace
} // namespace engine::test
