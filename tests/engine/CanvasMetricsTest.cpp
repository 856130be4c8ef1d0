// The interface covers the whole window as the world does, and presses land where it is drawn.

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/UiElement.hpp"

#include <gtest/gtest.h>

#include <string>

namespace engine::test {
namespace {

struct WindowShape {
    int w, h;
};

// A window of one shape with a camera and one control in each corner, as the HUD and the move
// buttons sit.
class Window {
public:
    explicit Window(WindowShape shape) : engine(Def(shape)) {
        engine.Scenes().Register("T", [this](Scene& s) {
            camera = &s.CreateObject("Camera").AddComponent<Camera>();
            GameObject& canvas = s.CreateObject("Canvas");
            auto& root = canvas.AddComponent<UiElement>();
            root.stretch = true;
            root.raycastTarget = false;
            const Vec2 anchors[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            const Vec2 offsets[] = {{80, 70}, {-85, 70}, {175, -52}, {-62, -58}};
            for (int i = 0; i < 4; ++i) {
                GameObject& c = canvas.CreateChild("Corner" + std::to_string(i));
                c.GetTransform().SetLocalPosition({offsets[i].x, offsets[i].y, 0.0f});
                c.AddComponent<UiElement>(anchors[i], Vec2{100.0f, 100.0f});
                corners[i] = &c;
            }
        });
        engine.Scenes().OpenFirst("T");
    }
    Engine engine;
    Camera* camera = nullptr;
    GameObject* corners[4] = {};

private:
    static EngineDef Def(WindowShape shape) {
        EngineDef def;
        def.headless = true;
        def.fixedFrameTime = 1.0 / 60.0;
        def.windowWidth = shape.w;
        def.windowHeight = shape.h;
        return def;
    }
};

class CanvasMetricsTest : public ::testing::TestWithParam<WindowShape> {};

TEST_P(CanvasMetricsTest, TheInterfaceSharesTheWorldsViewport) {
    const auto [w, h] = GetParam();
    Window window(GetParam());
    const Camera::Viewport vp = window.camera->ViewportFor(w, h);
    const CanvasMetrics::Area area = CanvasMetrics::AreaFor(w, h);
    EXPECT_EQ(area.x, vp.x);
    EXPECT_EQ(area.y, vp.y);
    EXPECT_EQ(area.w, vp.w);
    EXPECT_EQ(area.h, vp.h);

    for (GameObject* c : window.corners) {
        SCOPED_TRACE(c->name);
        const Vec2 at = Input::ControlCenter(*c);
        EXPECT_GE(at.x, static_cast<float>(vp.x));
        EXPECT_LE(at.x, static_cast<float>(vp.x + vp.w));
        EXPECT_GE(at.y, static_cast<float>(vp.y));
        EXPECT_LE(at.y, static_cast<float>(vp.y + vp.h));
        // Where it is drawn, a press finds it; a canvas point maps back to itself.
        EXPECT_EQ(Input::ControlAt(at), c->GetComponent<UiElement>());
        const Vec2 back = CanvasMetrics::ToCanvas(at, w, h);
        const Vec2 centre = c->GetComponent<UiElement>()->CanvasRect().center;
        EXPECT_NEAR(back.x, centre.x, 0.01f);
        EXPECT_NEAR(back.y, centre.y, 0.01f);
    }
}

// No bars: on a window of any shape, a control anchored to a corner sits at the window's own corner,
// at its offset times the fit scale, and the opposite corner's control at the opposite corner.
TEST(CanvasMetricsCornersTest, ACornerControlSitsAtTheWindowsCorner) {
    for (const WindowShape shape : {WindowShape{640, 1080}, WindowShape{2560, 1080}, WindowShape{844, 390}}) {
        SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
        Window window(shape);
        const float s = CanvasMetrics::Scale(shape.w, shape.h);
        const Vec2 bottomLeft = Input::ControlCenter(*window.corners[0]);
        EXPECT_NEAR(bottomLeft.x, 80.0f * s, 0.6f);
        EXPECT_NEAR(bottomLeft.y, static_cast<float>(shape.h) - 70.0f * s, 0.6f);
        const Vec2 topRight = Input::ControlCenter(*window.corners[3]);
        EXPECT_NEAR(topRight.x, static_cast<float>(shape.w) - 62.0f * s, 0.6f);
        EXPECT_NEAR(topRight.y, 58.0f * s, 0.6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, CanvasMetricsTest,
                         ::testing::Values(WindowShape{1280, 720}, WindowShape{640, 1080},
                                           WindowShape{640, 360}, WindowShape{2560, 1080},
                                           WindowShape{844, 390}, WindowShape{1366, 768}),
                         [](const ::testing::TestParamInfo<WindowShape>& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
} // namespace engine::test
