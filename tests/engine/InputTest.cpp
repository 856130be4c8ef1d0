/*
 * Drives Input with pointer, finger, key and replay actions and checks which controls and keys
 * they reach. Actions are handed over between frames, and the next StepFrames(1) or Dispatch
 * delivers them. On each control a PointerLog writes what it hears to the fixture's log, in order,
 * while the Button callbacks count clicks, so a test can tell a release from a click. Tests that
 * look at several stages either clear the log between them or expect it to grow.
 */
#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"

#include <SDL2/SDL.h>

#include <vector>

namespace engine::test {
namespace {

class InputTest : public EngineTestFixture {
protected:
    std::vector<std::string> log;
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    int clicks = 0;

    // `order` decides which of two overlapping controls is on top, the higher one winning. The log
    // is shared by the controls of the scene, so it also shows the order in which they were
    // reached.
    GameObject& Control(Scene& s, const char* name, Vec2 offset, int order) {
        GameObject& o = s.CreateObject(name);
        o.GetTransform().SetLocalPosition({offset.x, offset.y, 0});
        auto& e = o.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{200, 100});
        e.order = order;
        o.AddComponent<PointerLog>().log = &log;
        return o;
    }
    void SetUp() override {
        OpenScene([this](Scene& s) {
            back = &Control(s, "Back", {0, 0}, 0);
            front = &Control(s, "Front", {50, 0}, 1);
            // Only Front has a Button, so `clicks` counts Front alone; Back shows up in the log
            // and nowhere else.
            front->AddComponent<Button>([this] { ++clicks; });
        });
    }
    // Window pixel (y down) of a canvas offset from the centre, for the 1280x720 headless window.
    static Vec2 At(float x, float y) { return {640.0f + x, 360.0f - y}; }
};

TEST_F(InputTest, APressGoesToTheTopmostControlAndTheReleaseToTheSameOne) {
    engine.GetInput().PointerDown(At(40, 0)); // both overlap here; Front is on top
    // Back spans x -100 to 100 and Front -50 to 150, so -90 lies outside Front. The release still
    // goes to Front, which took the press, but makes no click.
    engine.GetInput().PointerUp(At(-90, 0));  // released over Back only
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Front down", "Front up"}));
    EXPECT_EQ(clicks, 0) << "released elsewhere: no click";

    log.clear();
    engine.GetInput().PointerDown(At(-90, 0));
    engine.GetInput().PointerUp(At(-90, 0));
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down", "Back up"}));
}

TEST_F(InputTest, ClickNeedsAnInteractableActiveButton) {
    engine.GetInput().ClickControl(*front);
    StepFrames(1);
    EXPECT_EQ(clicks, 1);
    front->GetComponent<Button>()->interactable = false;
    engine.GetInput().ClickControl(*front);
    StepFrames(1);
    EXPECT_EQ(clicks, 1);
    // Two ClickControl calls give a down and an up each, hence 4 entries, though only the first
    // one clicked.
    EXPECT_EQ(log.size(), 4u) << "a disabled button still hears the pointer";

    front->SetActive(false);
    log.clear();
    // The same point that hit Front while it was active now falls through to Back beneath it.
    engine.GetInput().PointerDown(At(40, 0));
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down"})) << "an inactive control is not hit";
}

// Each pointer id keeps its own hold, so releasing pointer 1 from Back must leave pointer 2
// pressing Front.
TEST_F(InputTest, TwoPointersHoldTwoControlsAtOnce) {
    engine.GetInput().PressControl(*back, 1);
    engine.GetInput().PressControl(*front, 2);
    engine.GetInput().ReleaseControl(*back, 1);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down", "Front down", "Back up"}));
    EXPECT_TRUE(front->GetComponent<Button>()->Pressed());
}

// Two hold controls side by side, as the move buttons are, and a plain button above them.
class SlideTest : public EngineTestFixture {
protected:
    std::vector<std::string> log;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
    GameObject* plain = nullptr;
    int clicks = 0;

    // With a width of 200, Left spans x -250 to -50 and Right 50 to 250, which leaves a gap of 100
    // around the centre. Plain sits at y 150 to 250, clear of both. The callbacks share one
    // `clicks`, so it counts clicks on any of the three.
    GameObject& Control(Scene& s, const char* name, Vec2 offset, bool slideTarget) {
        GameObject& o = s.CreateObject(name);
        o.GetTransform().SetLocalPosition({offset.x, offset.y, 0});
        o.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{200, 100}).slideTarget = slideTarget;
        o.AddComponent<PointerLog>().log = &log;
        o.AddComponent<Button>([this] { ++clicks; });
        return o;
    }
    void SetUp() override {
        OpenScene([this](Scene& s) {
            left = &Control(s, "Left", {-150, 0}, true);
            right = &Control(s, "Right", {150, 0}, true);
            plain = &Control(s, "Plain", {0, 200}, false);
        });
    }
    // Canvas y grows upwards and window y downwards: At(0, 200) is pixel (640, 160).
    static Vec2 At(float x, float y) { return {640.0f + x, 360.0f - y}; }
    bool Pressed(GameObject* o) const { return o->GetComponent<Button>()->Pressed(); }
};

TEST_F(SlideTest, AFingerSlidingFromOneHoldControlToTheOtherMovesThePress) {
    Input& input = engine.GetInput();
    input.PointerDown(At(-150, 0), 3);
    input.PointerMove(At(-60, 0), 3); // still on Left
    input.PointerMove(At(0, 0), 3);   // in the gap: Left stays held
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Left down"}));
    EXPECT_TRUE(Pressed(left));

    input.PointerMove(At(120, 10), 3); // onto Right
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Left down", "Left up", "Right down"}));
    EXPECT_FALSE(Pressed(left));
    EXPECT_TRUE(Pressed(right));

    // The slide and the lift come within one frame; both must still be delivered in order, with
    // Right let go before Left is pressed again.
    input.PointerMove(At(-150, 0), 3); // and back
    input.PointerUp(At(-150, 0), 3);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Left down", "Left up", "Right down", "Right up", "Left down",
                                             "Left up"}));
    EXPECT_FALSE(Pressed(left));
    EXPECT_FALSE(Pressed(right));
}

TEST_F(SlideTest, OnlyHoldControlsHandThePressOn) {
    struct Case {
        const char* what;
        Vec2 from;
        Vec2 to;
        std::vector<std::string> expected;
    };
    // A press moves on only if the control it leaves and the one it enters are both slide targets.
    // A finger that came down on nothing has no press to hand over, so its case expects an empty
    // log.
    const std::vector<Case> cases = {
        {"hold control onto a plain one", At(-150, 0), At(0, 200), {"Left down"}},
        {"plain control onto a hold one", At(0, 200), At(150, 0), {"Plain down"}},
        {"nothing onto a hold one", At(0, -300), At(150, 0), {}},
    };
    for (const Case& c : cases) {
        log.clear();
        engine.GetInput().PointerDown(c.from, 4);
        engine.GetInput().PointerMove(c.to, 4);
        StepFrames(1);
        EXPECT_EQ(log, c.expected) << c.what;
        // Ends the hold after the check, so that pointer 4 starts the next case afresh. What this
        // writes to the log is cleared at the top of the loop.
        engine.GetInput().PointerUp(c.from, 4);
        StepFrames(1);
    }
    EXPECT_FALSE(Pressed(left) || Pressed(right) || Pressed(plain));
}

TEST_F(SlideTest, SdlFingerMotionReachesTheControls) {
    // Finger positions are fractions of the window; the headless window is 1280x720.
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event ev{};
        ev.type = type;
        // The three events carry the same finger id, so they count as one pointer and the press
        // can follow it. Left's centre is pixel 490, sent as 490 / 1280, about 0.383.
        ev.tfinger.fingerId = 7;
        ev.tfinger.x = x / 1280.0f;
        ev.tfinger.y = y / 720.0f;
        return ev;
    };
    Input& input = engine.GetInput();
    Renderer& renderer = engine.GetRenderer();
    input.TranslateSdlEvent(finger(SDL_FINGERDOWN, At(-150, 0).x, At(-150, 0).y), renderer);
    input.TranslateSdlEvent(finger(SDL_FINGERMOTION, At(150, 0).x, At(150, 0).y), renderer);
    StepFrames(1);
    EXPECT_TRUE(Pressed(right));
    input.TranslateSdlEvent(finger(SDL_FINGERUP, At(150, 0).x, At(150, 0).y), renderer);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Left down", "Left up", "Right down", "Right up"}));
    // The count covers Left too, so 1 also shows that the release Left got when the finger slid
    // off was no click.
    EXPECT_EQ(clicks, 1) << "lifted over the control it ended on";
}

// The switches of fullscreen are the window's own keys: the game never sees them, so Alt+Enter on a
// panel presses none of its buttons. Plain Enter, with or without other modifiers, is the game's.
class FullscreenKeysTest : public EngineTestFixture {};

// F11 has no key of its own in the table, so its row checks that it does not come through as
// Enter.
TEST_F(FullscreenKeysTest, F11AndAltEnterNeverReachTheGame) {
    Input& input = engine.GetInput();
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
        bool reaches;
    } table[] = {
        {SDLK_RETURN, KMOD_LALT, Key::Enter, false},  {SDLK_KP_ENTER, KMOD_RALT, Key::Enter, false},
        {SDLK_F11, KMOD_NONE, Key::Enter, false},     {SDLK_RETURN, KMOD_NONE, Key::Enter, true},
        {SDLK_RETURN, KMOD_LSHIFT, Key::Enter, true},
    };
    for (const auto& row : table) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = row.sym;
        ev.key.keysym.mod = row.mod;
        input.TranslateSdlEvent(ev, engine.GetRenderer());
        input.Dispatch();
        EXPECT_EQ(input.IsHeld(row.key), row.reaches) << SDL_GetKeyName(row.sym) << " mod " << row.mod;
        // The key is let go after each row; otherwise an Enter held from one row could pass for a
        // press in the next.
        ev.type = SDL_KEYUP;
        input.TranslateSdlEvent(ev, engine.GetRenderer());
        input.Dispatch();
    }
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// What reached a control, as onControl reports it, is what Replay hands back to it.
TEST_F(InputTest, EveryPressAndReleaseIsReportedInOrderAndReplaysTheSame) {
    std::vector<std::string> seen;
    // The callback writes to a local vector while the engine belongs to the fixture and outlives
    // this test body, so it is taken off again below, before the replay.
    engine.GetInput().onControl = [&seen](GameObject& o, ControlAction a) {
        seen.push_back(o.name + (a == ControlAction::Press   ? " press"
                                 : a == ControlAction::Click ? " click"
                                                             : " release"));
    };
    engine.GetInput().PointerDown(At(40, 0));
    engine.GetInput().PointerUp(At(-90, 0)); // let go elsewhere
    engine.GetInput().ClickControl(*front);
    StepFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Front press", "Front release", "Front press", "Front click"}));
    // A release and a click both reach PointerLog as "Front up", so the log alone cannot tell them
    // apart; the click count does that.
    const std::vector<std::string> live = log;
    EXPECT_EQ(clicks, 1);

    log.clear();
    engine.GetInput().onControl = nullptr;
    engine.GetInput().Replay(*front, ControlAction::Press);
    engine.GetInput().Replay(*front, ControlAction::Release);
    engine.GetInput().Replay(*front, ControlAction::Press);
    engine.GetInput().Replay(*front, ControlAction::Click);
    StepFrames(1);
    EXPECT_EQ(log, live);
    // One click from the live part and one from the replay: the replayed Release must not add a
    // third.
    EXPECT_EQ(clicks, 2);
}

// A playback watched in a window: the watcher's pointer and keys press nothing, the replay does,
// and the keys are still there to read.
TEST_F(InputTest, WhileAReplayPlaysOnlyItsActionsReachTheControls) {
    engine.GetInput().replayOnly = true;
    engine.GetInput().PointerDown(At(40, 0));
    engine.GetInput().PointerUp(At(40, 0));
    // Even a click aimed straight at a control counts as live input here and is held back; only
    // Replay gets through.
    engine.GetInput().ClickControl(*back);
    engine.GetInput().KeyDown(Key::Space);
    StepFrames(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(engine.GetInput().WasPressed(Key::Space));
    engine.GetInput().Replay(*front, ControlAction::Press);
    engine.GetInput().Replay(*front, ControlAction::Click);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Front down", "Front up"}));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace engine::test
