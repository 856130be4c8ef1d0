// Real frames of the menu's panels and the tutorial, drawn with SDL's offscreen driver and the software
// renderer. Each picture is written next to the test binary (screenshots/) and checked for what it must
// show.

#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "tests/app/Picture.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace game::test {
namespace {

// Drives a real engine through the start scene to one named screen, saves a frame as a PNG and
// measures how much of chosen boxes has the expected colour. Each case carries a window size and a
// screen name; the size fixes the engine's window and later turns boxes given in reference pixels
// into fractions of the picture. The order matters: the scene must be running before the screen is
// asked for, and the picture must have loaded before its pixels are counted.
struct MenuShot {
    int w, h;
    const char* screen;
};

// Every panel and screen of the main menu as --show opens it, at the design size and on a wide phone.
class MenuScreenshotTest : public ::testing::TestWithParam<MenuShot> {
protected:
    // Static because it runs while the engine member is being initialised, before the
    // constructor's body; OffscreenDef also sets the SDL driver variables in time for that.
    static engine::EngineDef Def() { return OffscreenDef(GetParam().w, GetParam().h); }
    MenuScreenshotTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        // A fixed seed keeps random choices the same from run to run, so the colour shares stay
        // comparable.
        engine::Random::Seed(11);
    }
    /// Share of matching pixels in a box of the centred design rectangle (reference pixels from its
    /// top left), where the panels sit at any window shape.
    double CanvasShare(const Picture& p, float x0, float y0, float x1, float y1,
                       const std::function<bool(Rgb)>& m) {
        // One scale serves both axes, as the design area keeps its 16:9 shape. At 844x390 it is
        // 693.3 wide and starts at x = 75.3, so k is 0.542 and x0 = 520 lands at pixel 357.
        const auto [w, h, screen] = GetParam();
        const DesignArea d = DesignAreaOf(w, h);
        const double k = d.w / 1280.0;
        return p.Share((d.x + x0 * k) / w, (d.y + y0 * k) / h, (d.x + x1 * k) / w, (d.y + y1 * k) / h, m);
    }
    /// The same for a box near the canvas's top left corner, where controls anchored to it sit.
    double CornerShare(const Picture& p, float x0, float y0, float x1, float y1,
                       const std::function<bool(Rgb)>& m) {
        // Boxes are measured down from the top, while the canvas's y grows upward, hence top - y0.
        // The first corner must come out above the second, or Share would visit no pixels and
        // return 0.
        const auto [w, h, screen] = GetParam();
        const float top = engine::CanvasMetrics::CanvasSize(w, h).y;
        const engine::Vec2 a = engine::CanvasMetrics::ToWindow({x0, top - y0}, w, h);
        const engine::Vec2 b = engine::CanvasMetrics::ToWindow({x1, top - y1}, w, h);
        return p.Share(a.x / w, a.y / h, b.x / w, b.y / h, m);
    }
    engine::Engine engine;
};

bool Red(Rgb c) {
    return c.r > 180 && c.g < 110 && c.b < 120;
}
bool Blue(Rgb c) {
    return c.b > 150 && c.b > c.r + 50;
}
bool Light(Rgb c) {
    return c.r > 190 && c.g > 200 && c.b > 210;
}

TEST_P(MenuScreenshotTest, ShowsWhatThePanelMustShow) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    const auto [w, h, screen] = GetParam();
    engine.GetRenderer().SetDrawEveryFrame(false);
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    // Three steps of 1/60 s let the start scene run before a screen is opened on it.
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    ASSERT_TRUE(ShowScreen(screen));
    // Another 40 steps, about 0.67 s of game time, pass before the picture is taken.
    for (int i = 0; i < 40; ++i) {
        engine.Step();
    }
    const auto dir = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    // Screen and size are both in the name, so no case overwrites another's picture.
    const auto file =
        dir / ("menu_" + std::string(screen) + "_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    ASSERT_TRUE(engine.GetRenderer().SaveScreenshot(file));
    Picture p(file);
    // Share reads the surface's size without a null check, so a failed load has to end the test
    // here.
    ASSERT_TRUE(p.Ok());
    const std::string name = screen;
    if (name == "menu") {
        // At 1280x720 this box gives about 2700 samples, one in every three pixels each way, of
        // which over 30% must be green.
        EXPECT_GT(CanvasShare(p, 520, 560, 760, 660, Grass), 0.3) << "the green Play button";
        EXPECT_GT(CanvasShare(p, 330, 235, 950, 400, Blue), 0.4) << "the mission card";
        EXPECT_GT(CornerShare(p, 40, 30, 95, 90, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 110; }),
                  0.3)
            << "the coin beside the balance";
    } else if (name == "levels") {
        EXPECT_GT(CanvasShare(p, 140, 310, 330, 410, [](Rgb c) { return Sky(c) || Grass(c); }), 0.6)
            << "Summer's picture on its card";
        EXPECT_GT(CanvasShare(p, 320, 280, 360, 320, Grass), 0.3) << "the selection marker on Summer";
        // The same box as Summer's, moved 270 to the right. An empty box would also pass a "less
        // than" check, so the check on Summer matters too.
        EXPECT_LT(CanvasShare(p, 590, 280, 630, 320, Grass), 0.05) << "no marker on Winter";
        EXPECT_GT(CanvasShare(p, 1055, 165, 1095, 220, Red), 0.2) << "the Close button";
    } else if (name == "characters") {
        EXPECT_GT(CanvasShare(p, 80, 160, 300, 270, Light), 0.3) << "Sleepy's card is bright";
        EXPECT_LT(CanvasShare(p, 680, 160, 900, 270, Light), 0.1)
            << "Robot's picture is dimmed under its lock";
        EXPECT_GT(
            CanvasShare(p, 705, 232, 735, 270, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 110; }),
            0.2)
            << "the coin of Robot's price";
        // The bar's box is thin: 12 reference pixels become 6.5 at 844x390, which leaves two
        // sampled rows.
        EXPECT_GT(CanvasShare(p, 730, 340, 840, 352, Grass), 0.3)
            << "Robot's speed bar shows beside its price";
    } else if (name == "unlock") {
        EXPECT_GT(CanvasShare(p, 380, 415, 580, 465, Grass), 0.3) << "the green Unlock button";
        EXPECT_GT(CanvasShare(p, 700, 415, 900, 465, Red), 0.3) << "the red Cancel button";
    } else if (name == "info") {
        EXPECT_GT(CanvasShare(p, 560, 420, 720, 460, Grass), 0.3) << "the green OK button";
        EXPECT_GT(CanvasShare(p, 340, 230, 940, 480, Blue), 0.3) << "the box";
    } else if (name == "loading") {
        EXPECT_GT(CanvasShare(p, 450, 250, 830, 470, Blue), 0.3) << "the box";
    }
}

INSTANTIATE_TEST_SUITE_P(Panels, MenuScreenshotTest,
                         ::testing::Values(MenuShot{1280, 720, "menu"}, MenuShot{1280, 720, "levels"},
                                           MenuShot{1280, 720, "characters"}, MenuShot{1280, 720, "unlock"},
                                           MenuShot{1280, 720, "info"}, MenuShot{1280, 720, "loading"},
                                           MenuShot{844, 390, "menu"}, MenuShot{844, 390, "levels"},
                                           MenuShot{844, 390, "characters"}, MenuShot{844, 390, "unlock"},
                                           MenuShot{844, 390, "info"}, MenuShot{844, 390, "loading"}),
                         [](const ::testing::TestParamInfo<MenuShot>& info) {
                             // Googletest wants unique names of letters, digits and underscores,
                             // such as levels_844x390.
                             return std::string(info.param.screen) + "_" + std::to_string(info.param.w) +
                                    "x" + std::to_string(info.param.h);
                         });

} // namespace
} // namespace game::test
