// The loading and information overlays, built as the menu screens build them.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Animator.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

namespace game::test {
namespace {

class OverlayPanelsTest : public GameTestFixture {
protected:
    OverlayPanelsTest() {
        OpenScene([](engine::Scene& scene) { BuildOverlays(kit::MakeCanvas(scene)); });
    }
    LoadingPanel& Loading() { return *LoadingPanel::Instance(); }
    InformationPanel& Info() { return *InformationPanel::Instance(); }
    bool LoadingShown() { return Loading().LoadingPan->ActiveSelf(); }
};

TEST_F(OverlayPanelsTest, ShowAndHideInOneFrameHidesTwoRealSecondsLaterEvenWhileFrozen) {
    engine::Time::SetTimeScale(0.0f);
    Loading().Show();
    Loading().Hide();
    EXPECT_TRUE(LoadingShown());
    StepFrames(1);
    EXPECT_EQ(Loading().animator->CurrentState(), "Appear") << "the first trigger set plays first";
    StepFrames(110); // 1.83 s of real time
    EXPECT_TRUE(LoadingShown());
    StepFrames(12);
    EXPECT_FALSE(LoadingShown());
}

TEST_F(OverlayPanelsTest, AShowSoonAfterAHideDoesNotCancelTheEarlierWait) {
    Loading().Show();
    StepFrames(5);
    Loading().Hide();
    StepFrames(60);
    Loading().Show();
    StepFrames(1);
    EXPECT_TRUE(LoadingShown());
    StepFrames(62); // the first hide's two seconds are over
    EXPECT_FALSE(LoadingShown());
}

TEST_F(OverlayPanelsTest, AHideWhileHiddenDoesNotShrinkTheNextShowAway) {
    Loading().Hide(); // as the menu does when it opens, with the overlay already hidden
    StepFrames(130);
    Loading().Show();
    StepFrames(30);
    EXPECT_TRUE(LoadingShown());
    EXPECT_EQ(Loading().animator->CurrentState(), "Appear") << "the box stays up";
}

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
    engine.GetInput().KeyUp(engine::Key::Escape);
    StepFrames(1);
    EXPECT_FALSE(Info().InfoPanel->ActiveSelf()) << "a tap of Escape closes it";
}

} // namespace
} // namespace game::test
