// Real frames in German and Russian, the languages with the longest texts: the menu, its panels, a
// level in play and its panels, drawn with SDL's offscreen driver at the design size and on a wide
// phone. Each picture is written next to the test binary (screenshots/); every label on it is measured.

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Renderer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/scenes/GameScenes.hpp"
#include "tests/app/Picture.hpp"
#include "tests/game/LabelFit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace game::test {
namespace {

// One language at one window size in pixels; the whole test runs once for each.
struct Look {
    const char* language;
    int w, h;
};

class TranslatedScreenshotTest : public ::testing::TestWithParam<Look> {
protected:
    // The engine is built first, at the size under test. The fixed locale and seed are set before
    // a scene is registered, so number formats and random choices don't change from one run of the
    // test to the next.
    TranslatedScreenshotTest() : engine(OffscreenDef(GetParam().w, GetParam().h)) {
        engine::Locale::SetCurrent("en_US");
        engine::Random::Seed(11);
        engine::Translation::SetFolder(CRATEFALL_BUILD_CATALOGS);
    }
    // The catalog folder is shared by the whole process, so it is cleared for the tests that
    // follow.
    ~TranslatedScreenshotTest() override { engine::Translation::SetFolder({}); }

    // Saves the frame as it is now and measures every label on it.
    Picture Shot(const std::string& what) {
        const auto [language, w, h] = GetParam();
        const auto dir = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(dir);
        // Gives "de_menu_1280x720.png", for example. With language, screen and size in the name,
        // no picture of one parameter set overwrites that of another.
        const auto file = dir / (std::string(language) + "_" + what + "_" + std::to_string(w) + "x" +
                                 std::to_string(h) + ".png");
        EXPECT_TRUE(engine.GetRenderer().SaveScreenshot(file));
        std::vector<std::string> found;
        int measured = 0;
        // Labels can sit in the persistent scene as well as the active one, and both must be
        // walked to cover the frame.
        for (engine::Scene* scene : {engine.Scenes().Active(), &engine.Scenes().Persistent()}) {
            for (const auto& root : scene->Roots()) {
                TooSmallLabels(*root, engine.Metrics(), true, found, measured);
            }
        }
        // With nothing measured, `found` would be empty and the check would pass for no reason, so
        // at least four labels are demanded.
        EXPECT_GT(measured, 3) << what;
        for (const std::string& line : found) {
            ADD_FAILURE() << what << ": " << line;
        }
        return Picture(file);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step();
        }
    }
    engine::Engine engine;
};

TEST_P(TranslatedScreenshotTest, TheMenuALevelAndThePanelsFitTheirTexts) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    // Some hundreds of steps lead to only seven pictures, so the frames between them need not be
    // drawn.
    engine.GetRenderer().SetDrawEveryFrame(false);
    // As the program starts with --locale.
    engine::Translation::Start(GetParam().language);
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    Steps(3);
    // If the language had not taken hold, the pictures would show other texts and their fit would
    // prove nothing about this one.
    ASSERT_EQ(engine::Translation::Current(), GetParam().language);
    Picture menu = Shot("menu");
    // The bounds are fractions of the picture, left, top, right and bottom, so one check serves
    // both window sizes.
    EXPECT_GT(menu.Share(0.4, 0.75, 0.6, 0.9, Grass), 0.3) << "the green Play button";
    for (const char* screen : {"levels", "characters", "unlock"}) {
        ASSERT_TRUE(ShowScreen(screen));
        Steps(40);
        Shot(screen);
    }

    GameManager::Instance()->PlayGame();
    // The level need not be there right after PlayGame, so the loop steps until its character
    // exists, for 240 frames at most.
    for (int i = 0; i < 240 && CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
    Steps(30);
    Picture level = Shot("level");
    EXPECT_GT(level.Share(0.0, 0.75, 1.0, 0.82, Grass), 0.3) << "the grass line";
    // The pause button, as a finger presses it.
    engine::GameObject* pause = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        // Keeps the first match; later roots are no longer searched.
        pause = pause != nullptr ? pause : root->FindInSubtree("PauseButton");
    }
    ASSERT_NE(pause, nullptr);
    // The click goes through the input as a player's would, and the steps after it let the game
    // act on it before the state is read.
    engine.GetInput().ClickControl(*pause);
    Steps(2);
    ASSERT_EQ(GameManager::Instance()->GameState(), GameManager::PAUSE);
    Picture paused = Shot("pause");
    EXPECT_GT(paused.Share(0.4, 0.45, 0.6, 0.6, Grass), 0.3) << "the green Resume button";
    // Play is resumed first, so that the pause panel does not lie in the game-over picture. That
    // panel is then shown directly, without waiting for the run to be lost.
    GameManager::Instance()->Resume();
    Steps(2);
    GameOverPanel::Instance->ShowPanel();
    Steps(30);
    Shot("game_over");
}

INSTANTIATE_TEST_SUITE_P(LongestLanguages, TranslatedScreenshotTest,
                         ::testing::Values(Look{"de", 1280, 720}, Look{"de", 844, 390}, Look{"ru", 1280, 720},
                                           Look{"ru", 844, 390}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             // GoogleTest allows only letters, digits and underscores here, and
                             // each name must be unique: "ru_844x390".
                             return std::string(info.param.language) + "_" + std::to_string(info.param.w) +
                                    "x" + std::to_string(info.param.h);
                         });

} // namespace
} // namespace game::test
