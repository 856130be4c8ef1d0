// The loading and information overlays, built as the menu screens build them.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

#include <algorithm>
#include <vector>

namespace game::test {
namespace {

// Drives the loading and information overlays through their shared instances, on a canvas that
// holds only what BuildOverlays puts there. The constructor opens the scene, so each test starts
// with newly built overlays. The loading overlay stays active for two seconds of real time after a
// hide, while its box fades out early, and the tests measure this in frames, 60 to the second. The
// information overlay stays up until its close button or Escape closes it.
class OverlayPanelsTest : public GameTestFixture {
protected:
    OverlayPanelsTest() {
        OpenScene([](engine::Scene& scene) { BuildOverlays(kit::MakeCanvas(scene)); });
    }
    LoadingPanel& Loading() { return *LoadingPanel::Instance(); }
    InformationPanel& Info() { return *InformationPanel::Instance(); }
    // Tells whether the overlay is still active, which it is through the whole wait after a hide,
    // even once everything in it has faded to nothing.
    bool LoadingShown() { return Loading().LoadingPan->ActiveSelf(); }
};

TEST_F(OverlayPanelsTest, ShowAndHideInOneFrameHidesTwoRealSecondsLaterEvenWhileFrozen) {
    // With scaled time stopped, both the animation and the wait before hiding have to run on real
    // time to get anywhere.
    engine::Time::SetTimeScale(0.0f);
    Loading().Show();
    Loading().Hide();
    EXPECT_TRUE(LoadingShown());
    StepFrames(1);
    EXPECT_EQ(Loading().animator->CurrentState(), "Appear") << "the first trigger set plays first";
    StepFrames(110); // 1.83 s of real time
    EXPECT_TRUE(LoadingShown());
    // This makes 1 + 110 + 12 = 123 frames, or 2.05 s since the hide.
    StepFrames(12);
    EXPECT_FALSE(LoadingShown());
}

TEST_F(OverlayPanelsTest, AShowSoonAfterAHideDoesNotCancelTheEarlierWait) {
    Loading().Show();
    StepFrames(5);
    Loading().Hide();
    StepFrames(60);
    // Comes one second into the wait and does not restart it: 60 + 1 + 62 = 123 frames after the
    // hide, just over two seconds, the overlay goes.
    Loading().Show();
    StepFrames(1);
    EXPECT_TRUE(LoadingShown());
    StepFrames(62); // the first hide's two seconds are over
    EXPECT_FALSE(LoadingShown());
}

TEST_F(OverlayPanelsTest, AHideWhileHiddenDoesNotShrinkTheNextShowAway) {
    Loading().Hide(); // as the menu does when it opens, with the overlay already hidden
    // Longer than the two seconds, so the early hide's wait is over before the show. What remains
    // to be caught is a hide trigger still pending, which would shrink the box again.
    StepFrames(130);
    Loading().Show();
    StepFrames(30);
    EXPECT_TRUE(LoadingShown());
    EXPECT_EQ(Loading().animator->CurrentState(), "Appear") << "the box stays up";
}

TEST_F(OverlayPanelsTest, TheSpinnerAndTheTextFadeWithTheBoxAndNothingOfItStaysDuringTheHide) {
    engine::GameObject& box = Loading().animator->Object();
    // The largest opacity of anything drawn in the box besides the box itself.
    const auto contentAlpha = [&box] {
        float most = 0.0f;
        // The walk starts at the box but looks only at children, so the box's own image is not
        // counted and gets its own check below.
        std::vector<engine::GameObject*> open{&box};
        while (!open.empty()) {
            engine::GameObject* o = open.back();
            open.pop_back();
            for (const engine::Transform* child : o->GetTransform().Children()) {
                engine::GameObject& c = child->Object();
                open.push_back(&c);
                if (const auto* image = c.GetComponent<engine::Image>()) {
                    most = std::max(most, image->color.a);
                }
                if (const auto* label = c.GetComponent<engine::Label>()) {
                    most = std::max(most, label->color.a);
                }
            }
        }
        return most;
    };
    Loading().Show();
    StepFrames(30);
    EXPECT_EQ(contentAlpha(), 1.0f) << "shown in full";
    Loading().Hide();
    StepFrames(30); // the box has faded out; the overlay stays up for the rest of the two seconds
    ASSERT_TRUE(LoadingShown());
    EXPECT_EQ(box.GetComponent<engine::Image>()->color.a, 0.0f);
    EXPECT_EQ(contentAlpha(), 0.0f) << "the spinner and the text went with the box";
    // The dimming is the image of the overlay itself, outside the box, so the walk above does not
    // see it.
    const float shade = Loading().LoadingPan->GetComponent<engine::Image>()->color.a;
    EXPECT_EQ(shade, 0.0f) << "and so did the dimming";
    // With the 30 frames before, 130 have passed since the hide, more than the 120 of the wait.
    StepFrames(100);
    ASSERT_FALSE(LoadingShown());
    Loading().Show();
    StepFrames(30);
    EXPECT_EQ(contentAlpha(), 1.0f) << "and come back with the next show";
    EXPECT_GT(Loading().LoadingPan->GetComponent<engine::Image>()->color.a, 0.0f);
}

// The number keeps its fraction only when it has one: 45.5 stays as it is, and 100.0 is written
// without a decimal point.
TEST_F(OverlayPanelsTest, ProgressIsWrittenAsItIsWithAPercentSign) {
    Loading().SetProgress(45.5f);
    EXPECT_EQ(Loading().LoadingText->text, "45.5%");
    Loading().SetProgress(100.0f);
    EXPECT_EQ(Loading().LoadingText->text, "100%");
}

TEST_F(OverlayPanelsTest, InformationKeepsTheLatestTextUntilClosedByItsButtonOrAKey) {
    Info().SetText("not enough gold");
    Info().Show();
    Info().SetText("Sign In failed Please try again");
    // A second show does not stack: the later text replaces the earlier one, and a single click
    // closes the overlay.
    Info().Show();
    EXPECT_TRUE(Info().InfoPanel->ActiveSelf());
    EXPECT_EQ(Info().InfoText->text, "Sign In failed Please try again");

    engine::GameObject* close = Info().InfoPanel->FindChild(ui::PanelBox)->FindChild(ui::CloseButton);
    ASSERT_NE(close, nullptr);
    engine.GetInput().ClickControl(*close);
    StepFrames(1);
    EXPECT_FALSE(Info().InfoPanel->ActiveSelf());

    Info().Show();
    engine.GetInput().KeyDown(engine::Key::Escape);
    // Released before any frame has run, so the press must count even though the key is already up
    // when the frame comes.
    engine.GetInput().KeyUp(engine::Key::Escape);
    StepFrames(1);
    EXPECT_FALSE(Info().InfoPanel->ActiveSelf()) << "a tap of Escape closes it";
}

} // namespace
} // namespace game::test
