// The bar a watcher uses (pause, speed, exit) sits where it hides nothing of what the watched run
// shows: the score, the load, the speed and the hearts, on a desktop window and on a phone held
// either way.

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace game::test {
namespace {

struct Window {
    int width;
    int height;
};

// Headless with a fixed frame of 1/60 second, so a count of steps means the same game time on any
// machine and the window size is the one thing that varies.
engine::EngineDef Sized(Window w) {
    engine::EngineDef def;
    def.headless = true;
    def.fixedFrameTime = 1.0 / 60.0;
    def.windowWidth = w.width;
    def.windowHeight = w.height;
    return def;
}

// Compares twice the distance between centres with the sum of the sizes, on both axes. Boxes that
// merely touch do not overlap: two of width 10 with centres 10 apart give 20 < 20, which is false,
// while 9 apart gives 18 < 20.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return std::abs(a.center.x - b.center.x) * 2.0f < a.size.x + b.size.x &&
           std::abs(a.center.y - b.center.y) * 2.0f < a.size.y + b.size.y;
}

class WatchBarLayoutTest : public ::testing::TestWithParam<Window> {
protected:
    WatchBarLayoutTest() : engine(Sized(GetParam())) { engine::Locale::SetCurrent("en_US"); }
    engine::Engine engine;
};

TEST_P(WatchBarLayoutTest, TheBarCoversNothingTheRunShows) {
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    GameManager::Instance()->PlayGame();
    // The level takes some frames to appear. The wait ends as soon as the character exists and
    // gives up after 120 frames, two seconds of game time, so a level that does not load fails at
    // the ASSERT and does not hang.
    for (int i = 0; i < 120 && CharacterController::Instance() == nullptr; ++i) {
        engine.Step();
    }
    ASSERT_NE(CharacterController::Instance(), nullptr);
    engine::Scene& level = *CharacterController::Instance()->Object().GetScene();
    // The overlay is added to the running level by hand, and the step after it gives the new
    // elements a frame before their rectangles are read.
    BuildWatchOverlay(level, ReplayWatch::Back::Menu, 0);
    engine.Step();

    std::vector<std::pair<std::string, engine::Rect>> shown;
    engine::GameObject* bar = nullptr;
    for (const auto& root : level.Roots()) {
        bar = bar != nullptr ? bar : root->FindInSubtree("WatchBar");
        for (const char* name :
             {"ScorePanel", "Load", "CrateIcon", "WeightText", "SpeedText", "PauseButton"}) {
            if (engine::GameObject* o = root->FindInSubtree(name)) {
                shown.emplace_back(name, o->GetComponent<engine::UiElement>()->CanvasRect());
            }
        }
        // The hearts share one name, and FindInSubtree returns a single object, so they are
        // collected by going through the roots' direct children.
        for (const auto& child : root->GetTransform().Children()) {
            if (child->Object().name == "Heart") {
                shown.emplace_back("Heart", child->Object().GetComponent<engine::UiElement>()->CanvasRect());
            }
        }
    }
    ASSERT_NE(bar, nullptr);
    // One for each of the six names and three hearts. A renamed or moved element fails here;
    // without the count it would silently drop out of the comparison.
    ASSERT_EQ(shown.size(), 9u);
    const engine::Rect at = bar->GetComponent<engine::UiElement>()->CanvasRect();
    // CanvasRect is in canvas units, so the limit is the canvas size worked out for this window,
    // not its size in pixels.
    const engine::Vec2 canvas = engine::CanvasMetrics::CanvasSize(GetParam().width, GetParam().height);
    EXPECT_TRUE(at.center.x - at.size.x * 0.5f >= 0.0f && at.center.x + at.size.x * 0.5f <= canvas.x &&
                at.center.y - at.size.y * 0.5f >= 0.0f)
        << "the bar is in the window";
    for (const auto& [name, rect] : shown) {
        EXPECT_FALSE(Overlap(at, rect)) << "the bar covers " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, WatchBarLayoutTest,
                         ::testing::Values(Window{1280, 720}, Window{844, 390}, Window{390, 844}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
} // namespace game::test
