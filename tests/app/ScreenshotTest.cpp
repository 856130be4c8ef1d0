// Real frames of the real scenes, drawn with SDL's offscreen driver and the software renderer.
// Each picture is written next to the test binary (screenshots/) and checked for what it must show.
// This file: the levels in play, at the design size and at shapes far from it, and the tutorial.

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
#include "game/flow/GameOverPanel.hpp"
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

class ScreenshotTest : public ::testing::Test {
protected:
    static engine::EngineDef Def() { return OffscreenDef(); }
    ScreenshotTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        engine::Random::Seed(11);
    }
    void Start(bool autoplay) {
        engine.GetRenderer().SetDrawEveryFrame(false); // each picture draws its own frame
        RegisterScenes(engine.Scenes());
        SessionSettings settings;
        settings.pressPlay = autoplay;
        settings.autoplay = autoplay;
        OpenStartupScene(engine.Scenes(), settings);
        engine.Step();
        engine.Step();
    }
    std::filesystem::path Shot(const std::string& name) {
        const auto dir = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(dir);
        const auto file = dir / (name + ".png");
        EXPECT_TRUE(engine.GetRenderer().SaveScreenshot(file));
        return file;
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine.Step();
        }
        return done();
    }
    engine::Engine engine;
    sdk::test::StandInAds networks{sdk::test::AlwaysServing()}; // a rewarded advertisement is always ready
};

TEST_F(ScreenshotTest, MainMenuShowsItsArtTitleAndPlayButton) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(false);
    Picture p(Shot("main_menu"));
    ASSERT_TRUE(p.Ok());
    EXPECT_EQ(p.W(), 1280);
    EXPECT_GT(p.Share(0.0, 0.0, 1.0, 0.3, Sky), 0.3) << "sky behind the title";
    EXPECT_GT(p.Share(0.0, 0.9, 1.0, 1.0, [](Rgb c) { return c.r > 120 && c.g < 120 && c.b < 90; }), 0.3)
        << "earth along the bottom";
    EXPECT_GT(p.Share(0.38, 0.72, 0.62, 0.86, Grass), 0.3) << "the green Play button";
    EXPECT_GT(p.Share(0.3, 0.1, 0.7, 0.3, [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 110; }), 0.05)
        << "the golden title lettering";
}

TEST_F(ScreenshotTest, TheLoadBarFillsFromTheLeftAsTheStackGrows) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(true);
    ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 120));
    engine.Step();
    engine::Time::SetTimeScale(0.0f); // before the first drop: nothing in front of the HUD
    AutoPlayer::Instance()->steer = false;
    CharacterController& character = *CharacterController::Instance();
    // The bar's inner part, left and right of the count written over its middle (top left of the HUD).
    auto bright = [](Rgb c) { return c.g > 150 && c.b < 130; };
    for (int carried : {0, 5, 10}) {
        SCOPED_TRACE(carried);
        character.RemoveAllObjects();
        for (int i = 0; i < carried; ++i) {
            character.AddObject();
        }
        ScoreManager::Instance()->SetWeight();
        Picture hud(Shot("hud_load_" + std::to_string(carried)));
        ASSERT_TRUE(hud.Ok());
        const double left = hud.Share(85.0 / 1280, 121.0 / 720, 130.0 / 1280, 133.0 / 720, bright);
        const double right = hud.Share(240.0 / 1280, 121.0 / 720, 285.0 / 1280, 133.0 / 720, bright);
        EXPECT_EQ(left > 0.8, carried > 0) << "left end: " << left;
        EXPECT_EQ(right > 0.8, carried == 10) << "right end: " << right;
        EXPECT_EQ(left < 0.1, carried == 0) << "left end: " << left;
        EXPECT_EQ(right < 0.1, carried < 10) << "right end: " << right;
    }
}

TEST_F(ScreenshotTest, ALevelInPlayTheDepositThePauseAndTheGameOverOffer) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(true);
    ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 120));
    ASSERT_TRUE(StepUntil(
        [] {
            const CharacterController* c = CharacterController::Instance();
            return c != nullptr && c->GetTotalObjects() >= 3;
        },
        60 * 90));
    Picture play(Shot("level_in_play"));
    EXPECT_GT(play.Share(0.0, 0.0, 1.0, 0.5, Sky), 0.3);
    EXPECT_GT(play.Share(0.0, 0.75, 1.0, 0.82, Grass), 0.3) << "the grass line";
    EXPECT_GT(play.Share(0.67, 0.0, 0.83, 0.12, [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 100; }),
              0.05)
        << "red hearts at the top";

    ASSERT_TRUE(StepUntil([] { return ChestButton::Instance() && ChestButton::Instance()->MovingObjects(); },
                          60 * 120));
    engine.Step();
    engine.Step();
    Shot("deposit_in_flight");

    // The pause button, as a finger presses it.
    AutoPlayer::Instance()->steer = false;
    engine::GameObject* pause = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Canvas") {
            for (engine::Transform* t : root->GetTransform().Children()) {
                if (t->Object().name == "PauseButton") {
                    pause = &t->Object();
                }
            }
        }
    }
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(StepUntil([] { return !ChestButton::Instance()->MovingObjects(); }, 600));
    engine.GetInput().ClickControl(*pause);
    engine.Step();
    ASSERT_EQ(GameManager::Instance()->GameState(), GameManager::PAUSE);
    Picture paused(Shot("pause_panel"));
    EXPECT_GT(paused.Share(0.4, 0.45, 0.6, 0.6, Grass), 0.3) << "the green Resume button";

    // Let the run end with a rewarded advertisement ready: the panel and the continue offer.
    GameManager::Instance()->Resume();
    GameManager::Instance()->RewardedImpressionsShown = 0; // the autoplayer may have continued twice already
    ASSERT_TRUE(
        StepUntil([] { return GameManager::Instance()->GameState() == GameManager::GAMEOVER; }, 60 * 180));
    for (int i = 0; i < 60; ++i) {
        engine.Step(); // a second of the countdown
    }
    Picture over(Shot("game_over_offer"));
    EXPECT_GT(over.Share(0.3, 0.3, 0.7, 0.7, [](Rgb c) { return c.b > c.r + 40; }), 0.3) << "the blue panel";
    EXPECT_GT(over.Share(0.8, 0.35, 0.95, 0.65, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 100; }),
              0.02)
        << "the countdown ring filling up";
    EXPECT_GT(over.Share(0.0, 0.0, 0.2, 0.2, Dark), 0.0);
}

// Each level in play: its own palette where the sky and the near field are, and the HUD on top.
struct LevelLook {
    int level;
    const char* name;
    std::function<bool(Rgb)> sky;   ///< the top third of the picture
    std::function<bool(Rgb)> field; ///< the band above the ground line
};

bool Snow(Rgb c) {
    return c.r > 200 && c.g > 215 && c.b > 230;
}
bool Stubble(Rgb c) {
    return c.r > 150 && c.g > 100 && c.g < c.r - 20 && c.b < 90;
}
bool Dew(Rgb c) {
    return c.g > 140 && c.b > 110 && c.r < 140;
}

const LevelLook Looks[] = {
    {0, "summer", Sky, Grass},
    {1, "winter", Sky, Snow},
    {2, "autumn", [](Rgb c) { return c.r > 220 && c.b < 170 && c.r > c.b + 60; }, Stubble},
    {3, "dawn", [](Rgb c) { return c.b > 150 && c.r > 90 && c.g < c.r && c.b > c.g + 30; }, Dew},
};

class LevelScreenshotTest : public ScreenshotTest, public ::testing::WithParamInterface<LevelLook> {};

TEST_P(LevelScreenshotTest, EachLevelInPlayShowsItsOwnPaletteUnderTheSameHud) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    const LevelLook& look = GetParam();
    engine.GetRenderer().SetDrawEveryFrame(false);
    RegisterScenes(engine.Scenes());
    SessionSettings settings;
    settings.pressPlay = true;
    settings.autoplay = true;
    settings.level = look.level;
    OpenStartupScene(engine.Scenes(), settings);
    ASSERT_TRUE(StepUntil(
        [] {
            const CharacterController* c = CharacterController::Instance();
            return c != nullptr && c->GetTotalObjects() >= 2;
        },
        60 * 90));
    Picture p(Shot(std::string("level_") + look.name + "_in_play"));
    ASSERT_TRUE(p.Ok());
    EXPECT_GT(p.Share(0.0, 0.0, 1.0, 0.3, look.sky), 0.3) << "the level's sky";
    EXPECT_GT(p.Share(0.0, 0.75, 1.0, 0.82, look.field), 0.3) << "the level's near field";
    for (const LevelLook& other : Looks) {
        if (other.level != look.level) {
            EXPECT_LT(p.Share(0.0, 0.75, 1.0, 0.82, other.field), 0.1) << "the near field of " << other.name;
        }
    }
    EXPECT_GT(p.Share(0.67, 0.0, 0.83, 0.12, [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 100; }), 0.05)
        << "red hearts at the top";
    EXPECT_GT(p.Share(0.02, 0.0, 0.25, 0.12, [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 110; }), 0.01)
        << "the golden score";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScreenshotTest, ::testing::ValuesIn(Looks),
                         [](const ::testing::TestParamInfo<LevelLook>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ScreenshotTest, TheGameOverPanelAnnouncesAPaidMission) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(true);
    // The first mission (1,000 points) is met by the autoplayer's first run.
    ASSERT_TRUE(
        StepUntil([] { return GameManager::Instance()->GameState() == GameManager::GAMEOVER; }, 60 * 600));
    engine.Step();
    // 500 to begin with, the mission's 100 and the run's own gold for its score.
    const int64_t runGold = GameOverPanel::GoldFor(ScoreManager::Instance()->Score());
    ASSERT_EQ(DataSaver::LoadProgress().Gold, 600 + runGold) << "the reward is in the saved balance";
    Picture over(Shot("game_over_mission"));
    EXPECT_GT(over.Share(0.3, 0.5, 0.7, 0.62, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }),
              0.01)
        << "the notice's white text between the score and the buttons";
}

struct Shape {
    int w, h;
};

// The level at window shapes far from the design's 16:9: the world and the interface share one
// letterboxed picture, the bars beside it stay empty and dark, and a press lands where a button is drawn.
class LetterboxScreenshotTest : public ::testing::TestWithParam<Shape> {
protected:
    static engine::EngineDef Def() { return OffscreenDef(GetParam().w, GetParam().h); }
    LetterboxScreenshotTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        engine::Random::Seed(11);
    }
    engine::Engine engine;
};

bool Bar(Rgb c) {
    return c.r < 40 && c.g < 40 && c.b < 50 && std::abs(c.r - c.g) < 12;
}

TEST_P(LetterboxScreenshotTest, TheHudSitsOnTheLevelAndTheBarsStayEmpty) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    const auto [w, h] = GetParam();
    engine.GetRenderer().SetDrawEveryFrame(false);
    RegisterScenes(engine.Scenes());
    SessionSettings settings;
    settings.pressPlay = true;
    OpenStartupScene(engine.Scenes(), settings);
    for (int i = 0; i < 120 && CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
    ASSERT_NE(CharacterController::Instance(), nullptr);
    engine.Step();
    const auto dir = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    const auto file = dir / ("level_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    ASSERT_TRUE(engine.GetRenderer().SaveScreenshot(file));
    Picture p(file);
    ASSERT_TRUE(p.Ok());
    ASSERT_EQ(p.W(), w);
    ASSERT_EQ(p.H(), h);

    const engine::CanvasMetrics::Area a = engine::CanvasMetrics::AreaFor(w, h);
    const double x0 = static_cast<double>(a.x) / w;
    const double x1 = static_cast<double>(a.x + a.w) / w;
    const double y0 = static_cast<double>(a.y) / h;
    const double y1 = static_cast<double>(a.y + a.h) / h;
    ASSERT_TRUE(a.w < w || a.h < h) << "these shapes all have bars";
    // The bars: nothing of the HUD or the controls spills into them.
    if (a.x > 2) {
        EXPECT_GT(p.Share(0.0, 0.0, x0 - 0.002, 1.0, Bar), 0.99) << "left bar";
        EXPECT_GT(p.Share(x1 + 0.002, 0.0, 1.0, 1.0, Bar), 0.99) << "right bar";
    }
    if (a.y > 2) {
        EXPECT_GT(p.Share(0.0, 0.0, 1.0, y0 - 0.002, Bar), 0.99) << "top bar";
        EXPECT_GT(p.Share(0.0, y1 + 0.002, 1.0, 1.0, Bar), 0.99) << "bottom bar";
    }
    // The picture: sky above, and the HUD's red hearts in its top right, not the window's.
    const double pw = x1 - x0;
    const double ph = y1 - y0;
    EXPECT_GT(p.Share(x0, y0, x1, y0 + ph * 0.5, Sky), 0.3);
    EXPECT_GT(p.Share(x0 + pw * 0.67, y0, x0 + pw * 0.83, y0 + ph * 0.12,
                      [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 100; }),
              0.05)
        << "red hearts at the top of the picture";
    // Where a press on the pause button lands, the button is drawn (its white pause icon).
    engine::GameObject* pause = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Canvas") {
            pause = root->FindChild("PauseButton");
        }
    }
    ASSERT_NE(pause, nullptr);
    const engine::Vec2 at = engine::Input::ControlCenter(*pause);
    EXPECT_EQ(engine::Input::ControlAt(at), pause->GetComponent<engine::UiElement>());
    const double cx = at.x / w;
    const double cy = at.y / h;
    const double r = 0.25 * 92.0 * engine::CanvasMetrics::Scale(w, h);
    const auto aroundThePress = [&](const std::function<bool(Rgb)>& match) {
        return p.Share(cx - r / w, cy - r / h, cx + r / w, cy + r / h, match);
    };
    EXPECT_LT(aroundThePress(Sky), 0.05) << "no button drawn where the press lands";
    EXPECT_LT(aroundThePress(Bar), 0.05) << "no button drawn where the press lands";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LetterboxScreenshotTest,
                         ::testing::Values(Shape{640, 1080}, Shape{2560, 1080}, Shape{844, 390}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// Every slide of the tutorial as the player steps through it with the next button, on a 16:9 screen
// and on a wide phone: a picture of the game in the middle, the line of text under it, skip on the
// left and next on the right. Regions are fractions of the letterboxed picture.
class TutorialScreenshotTest : public ::testing::TestWithParam<Shape> {
protected:
    static engine::EngineDef Def() { return OffscreenDef(GetParam().w, GetParam().h); }
    TutorialScreenshotTest() : engine(Def()) { engine::Locale::SetCurrent("en_US"); }
    engine::Engine engine;
};

TEST_P(TutorialScreenshotTest, EveryTutorialSlideShowsItsPictureTextAndButtons) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    const auto [w, h] = GetParam();
    engine.GetRenderer().SetDrawEveryFrame(false);
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    engine.Step();
    engine.Step();
    GameManager::Instance()->LoadTutorial();
    engine.Step();
    ASSERT_EQ(engine.Scenes().Active()->Name(), "Tutorial");
    engine::GameObject* next = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        next = next != nullptr ? next : root->FindChild("NextButton");
    }
    ASSERT_NE(next, nullptr);

    const engine::CanvasMetrics::Area a = engine::CanvasMetrics::AreaFor(w, h);
    auto share = [&](const Picture& p, double x0, double y0, double x1, double y1,
                     const std::function<bool(Rgb)>& match) {
        const auto fx = [&](double f) { return (a.x + f * a.w) / w; };
        const auto fy = [&](double f) { return (a.y + f * a.h) / h; };
        return p.Share(fx(x0), fy(y0), fx(x1), fy(y1), match);
    };
    auto red = [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 100; };
    auto gold = [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 90; };
    const auto dir = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(dir);
    for (int slide = 1; slide <= 4; ++slide) {
        SCOPED_TRACE(slide);
        const auto file = dir / ("tutorial_slide_" + std::to_string(slide) + "_" + std::to_string(w) + "x" +
                                 std::to_string(h) + ".png");
        ASSERT_TRUE(engine.GetRenderer().SaveScreenshot(file));
        Picture p(file);
        ASSERT_TRUE(p.Ok());
        EXPECT_GT(share(p, 0.25, 0.25, 0.75, 0.35, Sky), 0.3) << "the sky of the picture";
        EXPECT_GT(share(p, 0.25, 0.612, 0.75, 0.632, Grass), 0.3) << "the grass line of the picture";
        const auto cream = [](Rgb c) { return c.r > 220 && c.g > 210 && c.b > 170; };
        EXPECT_GT(share(p, 0.2, 0.75, 0.8, 0.84, cream), 0.02) << "the line of text";
        EXPECT_GT(share(p, 0.86, 0.86, 0.98, 0.98, Grass), 0.3) << "the green next button";
        const auto skipRed = [](Rgb c) { return c.r > 200 && c.r > c.g + 80 && c.b < 140; };
        EXPECT_GT(share(p, 0.05, 0.89, 0.18, 0.96, skipRed), 0.3) << "the red skip button";
        const double hearts = share(p, 0.68, 0.29, 0.78, 0.345, red);
        EXPECT_EQ(hearts > 0.1, slide == 3) << "hearts only on the bombs slide: " << hearts;
        const double chest = share(p, 0.59, 0.48, 0.68, 0.61, gold);
        EXPECT_EQ(chest > 0.05, slide == 4) << "the chest only on the deposit slide: " << chest;
        engine.GetInput().ClickControl(*next);
        engine.Step();
    }
    engine.Step();
    EXPECT_EQ(engine.Scenes().Active()->Name(), "MainMenu") << "\"Play!\" leads back to the menu";
}

INSTANTIATE_TEST_SUITE_P(Shapes, TutorialScreenshotTest, ::testing::Values(Shape{1280, 720}, Shape{844, 390}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
} // namespace game::test
