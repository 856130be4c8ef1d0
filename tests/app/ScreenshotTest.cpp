// Real frames of the real scenes, drawn with SDL's offscreen driver and the software renderer.
// Each picture is written next to the test binary (screenshots/) and checked for what it must show.
// This file: the levels in play, at the design size and at shapes far from it, and the tutorial.

#include "engine/core/Engine.hpp"
#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Label.hpp"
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
#include "game/scenes/SceneBuilders.hpp"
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
    // The bar's two ends, left of the count written beside it (top left of the HUD).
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
        const double left = hud.Share(82.0 / 1280, 131.0 / 720, 105.0 / 1280, 139.0 / 720, bright);
        const double right = hud.Share(195.0 / 1280, 131.0 / 720, 218.0 / 1280, 139.0 / 720, bright);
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

// The level on the shapes of phones, tablets and screens: the picture reaches every edge (no bars),
// and what the player must read is big enough there: the character at least a tenth of the height,
// a crate at least 6 %, the HUD's numbers at least 5 %. Each size is measured as the rows that change
// in the picture when that thing alone is hidden. A press still lands where a button is drawn.
class PhoneShapeScreenshotTest : public ::testing::TestWithParam<Shape> {
protected:
    static engine::EngineDef Def() { return OffscreenDef(GetParam().w, GetParam().h); }
    PhoneShapeScreenshotTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        engine::Random::Seed(11);
    }
    std::filesystem::path Shot(const std::string& what) {
        const auto [w, h] = GetParam();
        const auto dir = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(dir);
        const auto file =
            dir / ("shape_" + std::to_string(w) + "x" + std::to_string(h) + "_" + what + ".png");
        EXPECT_TRUE(engine.GetRenderer().SaveScreenshot(file));
        return file;
    }
    engine::Engine engine;
};

bool Bar(Rgb c) {
    return c.r < 40 && c.g < 40 && c.b < 50 && std::abs(c.r - c.g) < 12;
}

// How many rows of two pictures of the same frame differ, from the first such row to the last.
int ChangedRows(const Picture& a, const Picture& b) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < a.H(); ++y) {
        for (int x = 0; x < a.W(); ++x) {
            const Rgb p = a.At(x, y);
            const Rgb q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

TEST_P(PhoneShapeScreenshotTest, TheLevelFillsTheWindowAndReadsAtItsSize) {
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
    engine::Time::SetTimeScale(0.0f); // before the first drop: nothing else moves between the pictures
    engine.Step();
    engine::GameObject* canvas = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        canvas = root->name == "Canvas" ? root.get() : canvas;
    }
    ASSERT_NE(canvas, nullptr);
    if (engine::GameObject* hint = canvas->FindChild("FirstRunHint")) {
        hint->SetActive(false); // the first run's lesson would cover the character's feet
    }
    CharacterController& character = *CharacterController::Instance();
    auto& look = *character.Object().GetComponent<engine::Sprite>();
    ScoreManager& hud = *ScoreManager::Instance();

    Picture all(Shot("level"));
    ASSERT_TRUE(all.Ok());
    ASSERT_EQ(all.W(), w);
    ASSERT_EQ(all.H(), h);
    // No bars: a thin strip along each edge is scenery (or the HUD over it), never the empty dark.
    const double ex = 3.0 / w;
    const double ey = 3.0 / h;
    EXPECT_LT(all.Share(0.0, 0.0, ex, 1.0, Bar), 0.02) << "left edge";
    EXPECT_LT(all.Share(1.0 - ex, 0.0, 1.0, 1.0, Bar), 0.02) << "right edge";
    EXPECT_LT(all.Share(0.0, 0.0, 1.0, ey, Bar), 0.02) << "top edge";
    EXPECT_LT(all.Share(0.0, 1.0 - ey, 1.0, 1.0, Bar), 0.02) << "bottom edge";
    EXPECT_GT(all.Share(0.0, 0.0, 1.0, 0.3, Sky), 0.3) << "sky along the top";

    look.visible = false;
    Picture noCharacter(Shot("no_character"));
    look.visible = true;
    // A crate held still above the character's head, as one is met falling.
    const engine::Vec3 head = character.GetTransform().Position();
    engine::GameObject& box = engine::Instantiate(NormalBoxTemplate(), {head.x, head.y + 1.2f, 0.0f});
    Picture oneCrate(Shot("one_crate"));
    box.GetComponent<engine::Sprite>()->visible = false;
    Picture noCrate(Shot("no_crate"));
    hud.ScoreText->text = "";
    Picture noScore(Shot("no_score"));
    hud.ScoreText->text = "0";
    hud.WeightText->text = "10"; // digits only: the slash reaches below them
    Picture load(Shot("load"));
    hud.WeightText->text = "";
    Picture noLoad(Shot("no_load"));
    hud.WeightText->text = "0/10";

    const bool landscape = w > h;
    const double character_ = ChangedRows(all, noCharacter) / static_cast<double>(h);
    const double crate = ChangedRows(noCrate, oneCrate) / static_cast<double>(h);
    EXPECT_GT(character_, 0.0) << "the character is in sight";
    EXPECT_GT(crate, 0.0) << "the crate is in sight";
    if (landscape) {
        EXPECT_GE(character_, 0.10) << "the character's height";
        EXPECT_GE(crate, 0.06) << "a crate's height";
    }
    EXPECT_GE(ChangedRows(all, noScore) / static_cast<double>(h), landscape ? 0.05 : 0.0)
        << "the score's digits";
    EXPECT_GE(ChangedRows(load, noLoad) / static_cast<double>(h), landscape ? 0.05 : 0.0)
        << "the load's digits";

    // Where a press on the pause button lands, the button is drawn (its white pause icon).
    engine::GameObject* pause = canvas->FindChild("PauseButton");
    ASSERT_NE(pause, nullptr);
    const engine::Vec2 at = engine::Input::ControlCenter(*pause);
    EXPECT_EQ(engine::Input::ControlAt(at), pause->GetComponent<engine::UiElement>());
    const double cx = at.x / w;
    const double cy = at.y / h;
    const double r = 0.25 * 92.0 * engine::CanvasMetrics::Scale(w, h);
    EXPECT_LT(all.Share(cx - r / w, cy - r / h, cx + r / w, cy + r / h, Sky), 0.05)
        << "no button drawn where the press lands";
}

// 844 x 390 is a phone's page held sideways, 640 x 1385 the shape of the same page held upright (the
// smallest window the game opens is 640 wide); then 19.5:9, 20:9, 16:9 and 4:3.
INSTANTIATE_TEST_SUITE_P(Shapes, PhoneShapeScreenshotTest,
                         ::testing::Values(Shape{844, 390}, Shape{640, 1385}, Shape{1560, 720},
                                           Shape{1600, 720}, Shape{1280, 720}, Shape{1024, 768}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// Every slide of the tutorial as the player steps through it with the next button, on a 16:9 screen
// and on a wide phone: a picture of the game in the middle, the line of text under it, skip on the
// left and next on the right. Regions are fractions of the centred design rectangle.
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

    const DesignArea a = DesignAreaOf(w, h);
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
        // Skip sits at the window's bottom left corner, whatever its shape.
        const engine::Vec2 skip0 = engine::CanvasMetrics::ToWindow({64.0f, 80.0f}, w, h);
        const engine::Vec2 skip1 = engine::CanvasMetrics::ToWindow({230.0f, 29.0f}, w, h);
        EXPECT_GT(p.Share(skip0.x / w, skip0.y / h, skip1.x / w, skip1.y / h, skipRed), 0.3)
            << "the red skip button";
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
