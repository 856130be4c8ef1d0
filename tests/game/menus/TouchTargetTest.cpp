// On a phone held sideways (a page of 844 x 390 CSS pixels, as the window's pixels here), every
// control a finger can press is at least 44 pixels each way, the size a fingertip hits reliably.
// Every button of every scene counts, hidden ones too (panels are built hidden and shown later),
// and the advertisement's own layer.

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "sdk/adkit/AdOverlay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game::test {
namespace {

constexpr int PageWidth = 844;
constexpr int PageHeight = 390;
constexpr float Fingertip = 44.0f;

engine::EngineDef PhonePage() {
    engine::EngineDef def;
    def.headless = true;
    def.fixedFrameTime = 1.0 / 60.0;
    def.windowWidth = PageWidth;
    def.windowHeight = PageHeight;
    return def;
}

class TouchTargetTest : public ::testing::Test {
protected:
    TouchTargetTest() : engine(PhonePage()) { engine::Locale::SetCurrent("en_US"); }

    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Step();
        }
    }

    // Every button of the loaded scenes smaller than a fingertip, as "scene/name WxH".
    std::vector<std::string> SmallButtons() {
        std::vector<std::string> small;
        for (const engine::ButtonSize& button : engine::PressableButtons(PageWidth, PageHeight)) {
            const engine::GameObject* o = button.object;
            const engine::Vec2 size = button.size;
            if (std::min(size.x, size.y) < Fingertip) {
                small.push_back(o->name + " " + std::to_string(static_cast<int>(size.x)) + "x" +
                                std::to_string(static_cast<int>(size.y)));
            }
        }
        return small;
    }

    engine::Engine engine;
};

TEST_F(TouchTargetTest, EveryButtonOfTheMenusTheTutorialTheLevelAndTheAdIsFingertipSized) {
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    Step(3);
    EXPECT_EQ(SmallButtons(), std::vector<std::string>{}) << "the main menu and its panels";

    GameManager::Instance()->LoadTutorial();
    Step(2);
    EXPECT_EQ(SmallButtons(), std::vector<std::string>{}) << "the tutorial";

    GameManager::Instance()->ExitMatch();
    Step(3);
    GameManager::Instance()->PlayGame();
    for (int i = 0; i < 120 && CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
    ASSERT_NE(CharacterController::Instance(), nullptr);
    EXPECT_EQ(SmallButtons(), std::vector<std::string>{}) << "the level, its pause and game over panels";

    sdk::adkit::AdOverlay::Open({}, [](bool) {});
    Step(1);
    EXPECT_EQ(SmallButtons(), std::vector<std::string>{}) << "the advertisement";
}

} // namespace
} // namespace game::test
