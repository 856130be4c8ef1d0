// A picture that did not change is not drawn or presented again; any change is presented in the
// frame that made it. Skipping frames on screen changes nothing of the game's time.

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace engine::test {
namespace {

// The last argument 0 keeps a driver already chosen in the environment, so the tests can be run on
// another one without changing code.
EngineDef Def(bool headless) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EngineDef def;
    def.headless = headless;
    def.windowWidth = 640;
    def.windowHeight = 360;
    // Each step advances the game by 1/60 s however long it really takes, which makes frame counts
    // and times repeatable.
    def.fixedFrameTime = 1.0 / 60.0;
    return def;
}

// Pointers to the parts that the tests change, filled in by Build. The scene owns the components,
// so the pointers hold only while that scene and its engine live.
struct Stage {
    Camera* camera = nullptr;
    Sprite* sprite = nullptr;
    WorldText* text = nullptr;
    Image* bar = nullptr;
    Image* ring = nullptr;
    Label* label = nullptr;
    UiElement* panel = nullptr;
};

// Puts one of each drawable kind on screen. Bar, ring and caption are children of the panel, so
// scaling or hiding the panel affects all three.
void Build(Scene& scene, Stage& stage) {
    stage.camera = &scene.CreateObject("Camera").AddComponent<Camera>();
    GameObject& crate = scene.CreateObject("Crate");
    stage.sprite = &crate.AddComponent<Sprite>("art/crate.svg", Vec2{2.0f, 2.0f});
    stage.text = &scene.CreateObject("Score").AddComponent<WorldText>();
    stage.text->text = "80";
    GameObject& panel = scene.CreateObject("Panel");
    stage.panel = &panel.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{400.0f, 300.0f});
    GameObject& bar = panel.CreateChild("Bar");
    bar.AddComponent<UiElement>(Vec2{0.5f, 0.2f}, Vec2{300.0f, 30.0f});
    stage.bar = &bar.AddComponent<Image>();
    stage.bar->fill = FillMethod::Horizontal;
    // Half full, so that the tests can move the fill either way and each step is a visible change.
    stage.bar->fillAmount = 0.5f;
    GameObject& ring = panel.CreateChild("Ring");
    ring.AddComponent<UiElement>(Vec2{0.5f, 0.6f}, Vec2{120.0f, 120.0f});
    stage.ring = &ring.AddComponent<Image>("art/ring_fill.svg");
    stage.ring->fill = FillMethod::Radial;
    stage.ring->fillAmount = 0.25f;
    GameObject& caption = panel.CreateChild("Caption");
    caption.AddComponent<UiElement>(Vec2{0.5f, 0.9f}, Vec2{300.0f, 40.0f});
    stage.label = &caption.AddComponent<Label>("Game Over", 30.0f);
}

class PresentTest : public ::testing::Test {
protected:
    PresentTest() : engine(Def(false)) {}
    void SetUp() override {
        // Def asked for a window, so a headless renderer here means that none could be opened, and
        // there would be no presented frames to count.
        if (engine.GetRenderer().Headless()) {
            GTEST_SKIP() << "no offscreen video driver here";
        }
        engine.Scenes().Register("Stage", [this](Scene& s) { Build(s, stage); });
        engine.Scenes().OpenFirst("Stage");
        // Lets the first picture appear and come to rest, so that the tests count only what they
        // cause themselves.
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step();
        }
    }
    unsigned long long Presented() const {
        // The cast only reaches GetRenderer from a const method; nothing is changed through it.
        return const_cast<Engine&>(engine).GetRenderer().PresentedFrames();
    }
    Engine engine;
    Stage stage;
};

TEST_F(PresentTest, AnUnchangedScreenIsPresentedOnce) {
    const unsigned long long shown = Presented();
    // Guards the comparison below, which would also hold if no frame had ever been presented.
    EXPECT_GE(shown, 1u);
    Frames(30);
    EXPECT_EQ(Presented(), shown) << "thirty frames with nothing new on screen";
}

TEST_F(PresentTest, EveryKindOfChangeIsPresentedInTheFrameThatMadeIt) {
    // The changes pile up on one stage, so their order matters. "sprite shown" is a change only
    // after "sprite hidden", and switching off the sprite's object or the panel comes after the
    // other changes to them, which would otherwise not be visible.
    const std::vector<std::pair<const char*, std::function<void(Stage&)>>> changes{
        {"sprite moved",
         [](Stage& s) {
             s.sprite->GetTransform().SetPosition({0.5f, 0.0f, 0.0f});
         }},
        {"sprite scaled",
         [](Stage& s) {
             s.sprite->GetTransform().SetLocalScale({1.2f, 1.2f, 1.0f});
         }},
        {"sprite tinted",
         [](Stage& s) {
             s.sprite->color = {1.0f, 0.5f, 0.5f, 1.0f};
         }},
        {"sprite faded", [](Stage& s) { s.sprite->color.a = 0.5f; }},
        {"sprite flipped", [](Stage& s) { s.sprite->flipX = true; }},
        {"sprite image", [](Stage& s) { s.sprite->image = "art/bomb.svg"; }},
        {"sprite hidden", [](Stage& s) { s.sprite->visible = false; }},
        {"sprite shown", [](Stage& s) { s.sprite->visible = true; }},
        {"sprite object off", [](Stage& s) { s.sprite->Object().SetActive(false); }},
        {"world text", [](Stage& s) { s.text->text = "160"; }},
        {"bar filled", [](Stage& s) { s.bar->fillAmount = 0.75f; }},
        {"bar colour",
         [](Stage& s) {
             s.bar->color = {0.2f, 0.8f, 0.2f, 1.0f};
         }},
        {"ring turned", [](Stage& s) { s.ring->fillAmount = 0.3f; }},
        {"label text", [](Stage& s) { s.label->text = "Continue?"; }},
        {"label colour",
         [](Stage& s) {
             s.label->color = {1.0f, 0.9f, 0.2f, 1.0f};
         }},
        {"panel popped",
         [](Stage& s) {
             s.panel->GetTransform().SetLocalScale({0.9f, 0.9f, 1.0f});
         }},
        {"panel hidden", [](Stage& s) { s.panel->Object().SetActive(false); }},
        {"clear colour",
         [](Stage& s) {
             s.camera->clearColor = {0.3f, 0.1f, 0.1f, 1.0f};
         }},
    };
    for (const auto& [what, change] : changes) {
        const unsigned long long before = Presented();
        change(stage);
        Frames(1);
        // Exactly one more: a missed change would leave the count alone.
        EXPECT_EQ(Presented(), before + 1) << what;
        // A new size is drawn scaled at once, and sharp once it holds (text and picture, each once).
        for (int i = 0; i < 2000 && engine.GetRenderer().Settling(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the worker makes the picture
        }
        // Up to three presents are allowed: one for the change itself, and one each for text and
        // picture redrawn sharp at their new size.
        const unsigned long long settled = Presented();
        EXPECT_LE(settled, before + 3) << what;
        Frames(3);
        EXPECT_EQ(Presented(), settled) << what << ": left alone once at rest";
    }
}

// Nothing in the scene changes, so the extra present comes from Invalidate alone. Two frames with
// one present show that the request is used up by the first.
TEST_F(PresentTest, AnExposedWindowIsPresentedAgain) {
    const unsigned long long before = Presented();
    engine.GetRenderer().Invalidate();
    Frames(2);
    EXPECT_EQ(Presented(), before + 1);
}

// Copies the whole picture with 4 bytes per pixel, so a row takes w * 4 bytes; at 640 by 360 that
// makes 230,400 pixels.
std::vector<Uint32> WindowPixels(Engine& engine) {
    SDL_Renderer* r = SDL_GetRenderer(engine.GetRenderer().Window());
    const int w = engine.GetRenderer().Width();
    const int h = engine.GetRenderer().Height();
    std::vector<Uint32> px(static_cast<size_t>(w) * h);
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0);
    return px;
}

// A small change is drawn in its own part of the window only; the picture must come out exactly as
// a whole redraw of the same frame.
TEST_F(PresentTest, APartRedrawShowsTheSamePictureAsAWholeOne) {
    const std::vector<std::pair<const char*, std::function<void(Stage&)>>> changes{
        {"ring turned", [](Stage& s) { s.ring->fillAmount = 0.6f; }},
        {"ring emptied", [](Stage& s) { s.ring->fillAmount = 0.0f; }},
        {"label text", [](Stage& s) { s.label->text = "4"; }},
        {"bar shrunk", [](Stage& s) { s.bar->fillAmount = 0.1f; }},
        {"sprite moved a little",
         [](Stage& s) {
             s.sprite->GetTransform().SetPosition({0.3f, -0.2f, 0.0f});
         }},
        {"sprite faded", [](Stage& s) { s.sprite->color.a = 0.3f; }},
    };
    // Nothing changes between the two readings except that Invalidate asks for the whole picture,
    // so a difference can come only from the partial redraw. Areas left uncleared, as when the
    // ring empties or the bar shrinks, would show up here.
    for (const auto& [what, change] : changes) {
        change(stage);
        Frames(1);
        const std::vector<Uint32> part = WindowPixels(engine);
        engine.GetRenderer().Invalidate();
        Frames(1);
        // A plain comparison keeps a failure from printing all the pixels.
        EXPECT_TRUE(part == WindowPixels(engine)) << what;
    }
}

// Counts per-frame hooks and notes when routines wake, in game and in real time.
class Clock final : public Component {
public:
    int updates = 0;
    // Frame numbers in the order of waking, with both routines sharing the list, so their order
    // relative to each other is compared too.
    std::vector<unsigned long long> woke;
    void OnUpdate() override { ++updates; }
    void OnStart() override {
        StartRoutine(Game());
        StartRoutine(Real());
    }
    Routine Game() {
        for (;;) {
            co_await WaitSeconds(0.25);
            woke.push_back(Time::FrameCount());
        }
    }
    Routine Real() {
        for (;;) {
            co_await WaitRealSeconds(0.4);
            // The offset marks wakes of the real-time routine: one in frame 24 is noted as 1000024
            // and cannot be taken for a game-time wake.
            woke.push_back(1000000 + Time::FrameCount());
        }
    }
};

// Plain copies of the results, which outlive the engine they were taken from.
struct Timeline {
    double gameTime = 0.0;
    double realTime = 0.0;
    unsigned long long frames = 0;
    int updates = 0;
    std::vector<unsigned long long> woke;
};

// The same two seconds, once drawing nothing and once on a screen that stops changing.
Timeline TwoSeconds(bool headless) {
    Engine engine(Def(headless));
    Stage stage;
    // Set when the scene is built, and owned by that scene; its values are copied out in the
    // return statement while the engine still exists.
    Clock* clock = nullptr;
    engine.Scenes().Register("Stage", [&](Scene& s) {
        Build(s, stage);
        clock = &s.CreateObject("Clock").AddComponent<Clock>();
    });
    engine.Scenes().OpenFirst("Stage");
    // 120 steps of 1/60 s make the two seconds.
    for (int i = 0; i < 120; ++i) {
        engine.Step();
    }
    if (!headless) {
        // Proves that frames really were skipped; otherwise the two runs would agree without
        // testing anything.
        EXPECT_LT(engine.GetRenderer().PresentedFrames(), 5u);
    }
    return {Time::GameTime(), Time::RealTime(), Time::FrameCount(), clock->updates, clock->woke};
}

// Runs the same steps in two engines, one after the other, and expects the same clocks, hook
// counts and wake frames from both.
TEST(PresentTimingTest, SkippedPresentsLeaveGameTimeRealTimeAndRoutinesAlone) {
    const Timeline drawn = TwoSeconds(false);
    const Timeline headless = TwoSeconds(true);
    EXPECT_DOUBLE_EQ(drawn.gameTime, headless.gameTime);
    EXPECT_DOUBLE_EQ(drawn.realTime, headless.realTime);
    // The tolerance leaves room for rounding in the sum of 120 steps, while the two runs must
    // match each other far more closely.
    EXPECT_NEAR(drawn.gameTime, 2.0, 1e-4);
    EXPECT_EQ(drawn.frames, 120u);
    EXPECT_EQ(drawn.updates, headless.updates);
    EXPECT_EQ(drawn.woke, headless.woke);
    // At most 8 game waits and 5 real ones fit into two seconds, 13 in all. Asking for 10 leaves
    // room for waits that end a frame late, and rules out two equal but nearly empty lists.
    EXPECT_GE(drawn.woke.size(), 10u) << "game waits every 0.25 s, real waits every 0.4 s";
}

} // namespace
} // namespace engine::test
