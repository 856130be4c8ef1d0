// Keys act on controls as a finger on their centre would, and only where a finger could reach.

#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"

#include <string>
#include <vector>

namespace engine::test {
namespace {

// A level button under Left and Space, and a panel that covers the whole canvas when shown, with
// its own button under Enter.
class KeyShortcutTest : public EngineTestFixture {
protected:
    // Receives "<name> down" and "<name> up" from the PointerLog on each button. Comparing it with
    // `clicks` tells a release that clicked from one that did not.
    std::vector<std::string> log;
    std::vector<std::string> clicks;
    GameObject* control = nullptr;
    GameObject* panel = nullptr;
    GameObject* ok = nullptr;

    // Inside this class the name Button means this helper, so the component has to be written
    // engine::Button. The click handler keeps the bare `name` pointer, not a copy of the text, so
    // callers must pass a string that outlives the button, such as a literal.
    GameObject& Button(GameObject& parent, const char* name, Vec2 anchor, std::vector<Key> keys) {
        GameObject& b = parent.CreateChild(name);
        b.GetTransform().SetLocalPosition({0.0f, 0.0f, 0.0f});
        b.AddComponent<UiElement>(anchor, Vec2{120.0f, 120.0f});
        b.AddComponent<engine::Button>([this, name] { clicks.push_back(name); });
        b.AddComponent<PointerLog>().log = &log;
        b.AddComponent<KeyShortcut>(std::move(keys));
        return b;
    }
    void SetUp() override {
        OpenScene([this](Scene& s) {
            GameObject& canvas = s.CreateObject("Canvas");
            auto& root = canvas.AddComponent<UiElement>();
            root.stretch = true;
            // The root spans the canvas without being a target for presses itself, in contrast to
            // the panel's backdrop below.
            root.raycastTarget = false;
            control = &Button(canvas, "Control", {0.1f, 0.1f}, {Key::Left, Key::Space});
            // The panel gets no order of its own. Made after Control, it still covers it, as the
            // Reachable checks further down confirm.
            panel = &canvas.CreateChild("Panel");
            panel->AddComponent<UiElement>().stretch = true; // the dimming backdrop takes presses
            ok = &Button(*panel, "Ok", {0.5f, 0.5f}, {Key::Enter});
            panel->SetActive(false);
        });
        StepFrames(1);
    }
};

TEST_F(KeyShortcutTest, AKeyTappedWithinOneFramePressesReleasesAndClicks) {
    // Press and release both arrive before the frame runs. Looking just at which keys are down at
    // the frame's end would miss the tap, yet both log entries must appear.
    TapKey(Key::Space);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Control"}));
    TapKey(Key::Left);
    EXPECT_EQ(clicks.size(), 2u) << "every key of the control acts on it";
}

// Both keys of a control held together (the arrow and the letter, say) press it once; it stays held
// until the last of them lets go, and only then clicks.
TEST_F(KeyShortcutTest, TwoKeysOfOneControlHeldTogetherPressItOnce) {
    engine.GetInput().KeyDown(Key::Left);
    StepFrames(1);
    // The second key finds the control already held, so no second "Control down" may follow.
    engine.GetInput().KeyDown(Key::Space);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down"}));
    engine.GetInput().KeyUp(Key::Left);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down"})) << "Space still holds it";
    EXPECT_TRUE(control->GetComponent<engine::Button>()->Pressed());
    engine.GetInput().KeyUp(Key::Space);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Control"}));
}

// A controller's A stands for Enter on a menu's shortcut, unless the shortcut takes only its own
// buttons (the controls of play, bound one by one).
TEST_F(KeyShortcutTest, AControllerButtonActsThroughItsMenuMeaningUnlessTheShortcutSaysNo) {
    panel->SetActive(true);
    StepFrames(1);
    TapKey(Key::PadA);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));
    // With the menu meaning switched off, PadA no longer stands for the Enter in Ok's keys, and
    // the count stays at 1 until PadA itself is added to the list.
    ok->GetComponent<KeyShortcut>()->padMeaning = false;
    TapKey(Key::PadA);
    EXPECT_EQ(clicks.size(), 1u);
    ok->GetComponent<KeyShortcut>()->keys.push_back(Key::PadA);
    TapKey(Key::PadA);
    EXPECT_EQ(clicks.size(), 2u) << "its own button still acts";
}

TEST_F(KeyShortcutTest, AHeldKeyHoldsTheControlFromThePressOn) {
    engine.GetInput().KeyDown(Key::Left);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down"}));
    EXPECT_TRUE(control->GetComponent<engine::Button>()->Pressed());
    // Holding on for more frames adds nothing to the log: a held key does not press again, and the
    // single click waits for the release.
    StepFrames(5);
    engine.GetInput().KeyUp(Key::Left);
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up"}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Control"}));
}

TEST_F(KeyShortcutTest, UnderAPanelKeysReachOnlyThePanelsButtons) {
    panel->SetActive(true);
    StepFrames(1);
    // The backdrop is what covers Control here. Ok sits at the centre of the canvas, away from
    // Control near the corner, and stays reachable because it belongs to the panel.
    EXPECT_FALSE(Input::Reachable(*control));
    EXPECT_TRUE(Input::Reachable(*ok));
    for (Key k : {Key::Left, Key::Space}) {
        TapKey(k);
    }
    EXPECT_TRUE(log.empty()) << "the covered control heard a key";
    TapKey(Key::Enter);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));

    panel->SetActive(false);
    StepFrames(1);
    TapKey(Key::Enter);
    // The list still has its one entry from before, so this Enter added nothing. The Space that
    // follows shows that Control is reachable again as soon as the panel is gone.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"})) << "a hidden panel's button takes no key";
    TapKey(Key::Space);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok", "Control"}));
}

TEST_F(KeyShortcutTest, APanelOpeningOverAHeldControlLetsItGoWithoutAClick) {
    engine.GetInput().KeyDown(Key::Left);
    StepFrames(2);
    panel->SetActive(true);
    // The key is still down in this frame. Control is let go because it became covered, so the log
    // gets its "up" while `clicks` stays empty.
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up"}));
    EXPECT_FALSE(control->GetComponent<engine::Button>()->Pressed());
    // The late release comes together with the panel closing. Control is uncovered again, but its
    // press has already ended, so there is nothing left to click.
    engine.GetInput().KeyUp(Key::Left);
    panel->SetActive(false);
    StepFrames(2);
    EXPECT_EQ(log.size(), 2u) << "letting go of the key later does nothing more";
    EXPECT_TRUE(clicks.empty());
}

TEST_F(KeyShortcutTest, APanelOpenedByAKeyTakesTheKeysThatFollowInTheSameFrame) {
    ok->GetComponent<KeyShortcut>()->keys = {Key::Enter};
    // This handler joins the one set in Button() and does not replace it: "Control" is still
    // expected in `clicks`.
    control->GetComponent<engine::Button>()->OnClick([this] { panel->SetActive(true); });
    // Five key events wait for the same frame and are handled in order, each against the scene as
    // the earlier ones left it. The Space tap clicks Control and opens the panel, Left then finds
    // Control covered and leaves no mark in the log, and Enter reaches Ok, which was hidden when
    // the frame began.
    engine.GetInput().KeyDown(Key::Space);
    engine.GetInput().KeyUp(Key::Space);  // opens the panel
    engine.GetInput().KeyDown(Key::Left); // now covered
    engine.GetInput().KeyDown(Key::Enter);
    engine.GetInput().KeyUp(Key::Enter);
    StepFrames(1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Control", "Ok"}));
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up", "Ok down", "Ok up"}));
}

TEST_F(KeyShortcutTest, LosingTheFocusLetsGoOfHeldKeysWithoutAClick) {
    engine.GetInput().KeyDown(Key::Space);
    StepFrames(1);
    // No KeyUp follows for Space. The loss of focus has to end the press by itself, without a
    // click, and clear the held state that IsHeld reports.
    engine.GetInput().FocusLost();
    StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Control down", "Control up"}));
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(engine.GetInput().IsHeld(Key::Space));
}

} // namespace
} // namespace engine::test
