// The keyboard focus: arrows follow rows and columns, Tab walks in reading order, Enter presses, and
// controls under an open panel never hold the focus.

#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"

#include <string>
#include <vector>

namespace engine::test {
namespace {

// Four buttons in a 2 x 2 grid, a fifth far up on the right, and a panel that covers everything
// when shown, with one button of its own.
class KeyFocusTest : public EngineTestFixture {
protected:
    // Holds button names in the order they fired, so a control pressed twice by one key shows up
    // as a second entry.
    std::vector<std::string> clicks;
    KeyFocus* focus = nullptr;
    GameObject* panel = nullptr;

    // The click handler copies the name, because the reference may point at a temporary that is
    // gone by the time the button is pressed. Larger y is higher on the canvas: Up leads from C at
    // 200 to A at 400.
    GameObject& Control(GameObject& parent, const std::string& name, Vec2 at) {
        GameObject& b = parent.CreateChild(name);
        b.GetTransform().SetLocalPosition({at.x, at.y, 0.0f});
        b.AddComponent<UiElement>(Vec2{0.0f, 0.0f}, Vec2{160.0f, 80.0f});
        b.AddComponent<engine::Button>([this, name] { clicks.push_back(name); });
        b.AddComponent<Focusable>();
        return b;
    }
    void SetUp() override {
        OpenScene([this](Scene& scene) {
            GameObject& canvas = scene.CreateObject("Canvas");
            auto& root = canvas.AddComponent<UiElement>();
            root.stretch = true;
            root.raycastTarget = false;
            Control(canvas, "A", {300, 400});
            Control(canvas, "B", {600, 400});
            Control(canvas, "C", {300, 200});
            Control(canvas, "D", {600, 200});
            Control(canvas, "Far", {700, 650});
            GameObject& p = canvas.CreateChild("Panel");
            auto& cover = p.AddComponent<UiElement>();
            cover.stretch = true;
            // Puts the panel above the five controls of the canvas, which count as covered while
            // it is shown.
            cover.order = 10;
            Control(p, "Ok", {640, 360}).AddComponent<KeyShortcut>(std::vector<Key>{Key::Escape});
            p.SetActive(false);
            panel = &p;
            focus = &canvas.AddComponent<KeyFocus>();
            // The tests start their moves from here, the lower left of the grid, because the first
            // key puts the focus on this control.
            focus->preferred = canvas.FindChild("C");
            GameObject& ring = canvas.CreateChild("Ring");
            ring.AddComponent<UiElement>(Vec2{0.0f, 0.0f}, Vec2{10.0f, 10.0f}).raycastTarget = false;
            ring.SetActive(false);
            focus->ring = &ring;
        });
        StepFrames(1);
    }
    // Answers "none" when nothing holds the focus, so a failed comparison prints a readable name
    // instead of following a null pointer.
    std::string Focused() { return focus->Focused() != nullptr ? focus->Focused()->name : "none"; }
};

TEST_F(KeyFocusTest, TheFirstKeyShowsTheRingOnThePreferredControlWithoutMoving) {
    EXPECT_FALSE(focus->ring->ActiveSelf()) << "no ring for mouse and touch players";
    // From C, Right would lead to D. Staying on C shows that the first key was spent on making the
    // focus visible.
    TapKey(Key::Right, 2);
    EXPECT_EQ(Focused(), "C");
    ASSERT_TRUE(focus->ring->ActiveSelf());
    const Rect ring = focus->ring->GetComponent<UiElement>()->CanvasRect();
    EXPECT_FLOAT_EQ(ring.center.x, 300.0f);
    // The ring was built 10 wide and is resized to the control it surrounds: the width of 160 plus
    // one margin on the left and one on the right.
    EXPECT_FLOAT_EQ(ring.size.x, 160.0f + 2.0f * focus->ringMargin);
}

TEST_F(KeyFocusTest, ArrowsFollowTheGridAndGoNowhereBeyondItsEdge) {
    // This key is spent on showing the focus on C, so the table below starts there.
    TapKey(Key::Tab, 2);
    struct Move {
        Key key;
        const char* to;
    };
    // From C the path is A, B, D. The second Down finds no row below D and stays, as does the
    // second Left at C. The last Up goes from B at (600, 400) to Far at (700, 650): a control need
    // not be in the same column to count as above.
    const Move moves[] = {{Key::Up, "A"},   {Key::Right, "B"}, {Key::Down, "D"},
                          {Key::Down, "D"}, {Key::Left, "C"},  {Key::Left, "C"},
                          {Key::Up, "A"},   {Key::Right, "B"}, {Key::Up, "Far"}};
    for (const Move& m : moves) {
        TapKey(m.key, 2);
        EXPECT_EQ(Focused(), m.to);
    }
}

TEST_F(KeyFocusTest, TabWalksInReadingOrderAndWrapsAround) {
    TapKey(Key::Tab, 2);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        TapKey(Key::Tab, 2);
        order.push_back(Focused());
    }
    // Reading order runs from the top row down and from left to right within a row: Far, A, B, C,
    // D. Starting after C, the walk reaches D, wraps to Far at the top and is back on C after five
    // steps.
    EXPECT_EQ(order, (std::vector<std::string>{"D", "Far", "A", "B", "C"}));
}

TEST_F(KeyFocusTest, EnterPressesTheFocusedControlOnce) {
    TapKey(Key::Tab, 2);
    TapKey(Key::Up, 2);
    TapKey(Key::Enter, 2);
    TapKey(Key::Space, 2);
    // One entry comes from Enter and one from Space: both keys press the focused control, and
    // neither repeats.
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "A"}));
}

TEST_F(KeyFocusTest, AnOpenPanelTakesTheFocusAndGivesItBackWhenClosed) {
    TapKey(Key::Tab, 2);
    panel->SetActive(true);
    // The focus moves during a frame, not inside SetActive, so a step has to pass before it is
    // read.
    StepFrames(1);
    EXPECT_EQ(Focused(), "Ok");
    TapKey(Key::Left, 2);
    TapKey(Key::Up, 2);
    EXPECT_EQ(Focused(), "Ok") << "nothing under the panel can be reached";
    TapKey(Key::Enter, 2);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));
    panel->SetActive(false);
    StepFrames(1);
    EXPECT_EQ(Focused(), "C") << "back to the screen's main control";
}

// The control a panel covered has its focus back once: the keys move on from it afterwards, and one
// that went away under the panel does not pull the focus to itself when it shows again.
TEST_F(KeyFocusTest, ACoveredControlGetsTheFocusBackOnlyOnce) {
    TapKey(Key::Tab, 2);
    panel->SetActive(true);
    StepFrames(1);
    panel->SetActive(false);
    StepFrames(1);
    ASSERT_EQ(Focused(), "C");
    TapKey(Key::Right, 2);
    // These extra frames give a remembered control the chance to pull the focus back, which must
    // not happen after the move to D.
    StepFrames(2);
    EXPECT_EQ(Focused(), "D") << "pulled back to the control the panel had covered";

    GameObject& c = *focus->preferred.Get();
    TapKey(Key::Left, 2);
    ASSERT_EQ(Focused(), "C");
    panel->SetActive(true);
    StepFrames(1);
    // C goes away while the panel still covers it, so there is nothing to give the focus back to
    // when the panel closes.
    c.SetActive(false);
    panel->SetActive(false);
    StepFrames(1);
    // Where the focus lands instead is left open: the test needs a control other than C and then
    // checks that the focus stays there once C is shown again.
    const std::string after = Focused();
    ASSERT_NE(after, "C");
    c.SetActive(true);
    StepFrames(2);
    EXPECT_EQ(Focused(), after) << "the control that had gone took the focus when it came back";
}

TEST_F(KeyFocusTest, AControlWithItsOwnShortcutForTheKeyIsNotPressedTwice) {
    panel->SetActive(true);
    // Ok can now be reached by Enter in two ways, as the focused control and through its own
    // shortcut. Both together must give a single click.
    panel->FindChild("Ok")->GetComponent<KeyShortcut>()->keys.push_back(Key::Enter);
    StepFrames(1);
    TapKey(Key::Enter, 2);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Ok"}));
}

} // namespace
} // namespace engine::test
