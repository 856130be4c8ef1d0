// The tutorial slideshow: next steps through the slides and turns into "Play!" on the last one; the
// press after it, and skip at any time, go back to the main menu (never into a run).

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "game/menus/TutorialManager.hpp"
#include "game/scenes/GameScenes.hpp"

#include <string>
#include <vector>

namespace game::test {
namespace {

class TutorialTest : public GameTestFixture {
protected:
    /// A slideshow of `count` slides, slide 0 shown, the next button reading "NEXT".
    TutorialManager& Show(int count) {
        // The bare "MainMenu" gives the manager a scene to leave to; it must be registered before
        // a press asks for it.
        engine.Scenes().Register("MainMenu", [](engine::Scene& s) { s.CreateObject("Menu"); });
        engine::Scene& scene = OpenScene(
            [this, count](engine::Scene& s) {
                // The manager is the first object created, so it is the front root that the return
                // statement looks up.
                auto& tutorial = s.CreateObject("TutorialManager").AddComponent<TutorialManager>();
                for (int i = 0; i < count; ++i) {
                    engine::GameObject& slide = s.CreateObject("Slide" + std::to_string(i));
                    slide.SetActive(i == 0);
                    // Handles rather than pointers, because the slides die with their scene while
                    // this list lives on in the fixture. Show only appends, so a test that calls
                    // it again clears the list first.
                    slides.emplace_back(&slide);
                    tutorial.Images.emplace_back(&slide);
                }
                label = &s.CreateObject("NextText").AddComponent<engine::Label>("NEXT", 30.0f);
                tutorial.NextButtonText = label;
            },
            "Tutorial");
        (void)scene;
        return *ActiveScene().Roots().front()->GetComponent<TutorialManager>();
    }
    /// Which slides are shown, e.g. "0100".
    std::string Shown() const {
        std::string s;
        for (const auto& slide : slides) {
            // A handle whose slide is gone counts as hidden instead of being followed.
            s += slide && slide->ActiveSelf() ? '1' : '0';
        }
        return s;
    }
    // Steps one frame before reading the name, so that a scene change asked for by the last press
    // has been carried out.
    bool InMenuAfterTheFrame() {
        StepFrames(1);
        return ActiveScene().Name() == "MainMenu";
    }

    std::vector<engine::Handle<engine::GameObject>> slides;
    engine::Label* label = nullptr;
};

TEST_F(TutorialTest, FourSlidesStepOneByOneThenPlayLeadsBackToTheMenu) {
    TutorialManager& t = Show(4);
    // After press 0 slide 1 is shown, after press 1 slide 2, after press 2 slide 3; just one slide
    // is visible at a time.
    const char* const shown[] = {"0100", "0010", "0001"};
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        t.Next();
        EXPECT_EQ(t.currentImage, press + 1);
        EXPECT_EQ(Shown(), shown[press]);
        EXPECT_EQ(label->text, press == 2 ? "Play!" : "NEXT");
    }
    t.Next();
    EXPECT_TRUE(InMenuAfterTheFrame()) << "the press on \"Play!\" opens the menu";
    // The scenes built by Show hold no GameManager, so leaving the tutorial must work without one.
    EXPECT_EQ(GameManager::Instance(), nullptr) << "and starts no run";
}

TEST_F(TutorialTest, ASingleSlideNeverChangesTheLabelAndTheFirstPressLeaves) {
    TutorialManager& t = Show(1);
    // Slide 0 is already the last one, so this press leaves at once. The label changes only on a
    // step that arrives at the last slide, and here there is no such step.
    t.Next();
    EXPECT_EQ(label->text, "NEXT");
    EXPECT_TRUE(InMenuAfterTheFrame());
}

TEST_F(TutorialTest, SkipOnAnySlideReturnsToTheMenuAtOnce) {
    for (int onSlide = 0; onSlide < 4; ++onSlide) {
        SCOPED_TRACE(onSlide);
        slides.clear();
        TutorialManager& t = Show(4);
        for (int i = 0; i < onSlide; ++i) {
            t.Next();
        }
        // Proves that the presses above have not left the tutorial, so the return to the menu is
        // due to the skip alone.
        ASSERT_EQ(ActiveScene().Name(), "Tutorial");
        t.SkippAll();
        EXPECT_TRUE(InMenuAfterTheFrame());
    }
}

TEST_F(TutorialTest, NoSlidesOrAnOddStartingIndexTouchNothingAndStillLeave) {
    TutorialManager& none = Show(0);
    none.Next();
    EXPECT_TRUE(InMenuAfterTheFrame());

    slides.clear();
    TutorialManager& odd = Show(3);
    odd.currentImage = -5; // scene data gone wrong: no slide is read outside the list
    odd.Next();
    // From -5 the press reaches no slide, so slide 0 stays shown and nothing else appears.
    EXPECT_EQ(Shown(), "100");
    // The index is moved by hand without touching the slides, so slide 0 is still visible. Next
    // hides slide 1 and shows slide 2, which gives "101".
    odd.currentImage = 1;
    odd.Next();
    EXPECT_EQ(Shown(), "101") << "slide 2 shown, slide 1 (already hidden) hidden";
    EXPECT_EQ(label->text, "Play!");
}

// The real scene, opened from the menu as the tutorial button does, driven by the keyboard.
class TutorialSceneTest : public GameTestFixture {
protected:
    void OpenTutorial() {
        StartGame();
        GameManager::Instance()->LoadTutorial();
        StepFrames(1);
        // ASSERT_EQ returns from the function it stands in, so this helper has to be void and
        // hands over the manager through the field.
        ASSERT_EQ(ActiveScene().Name(), "Tutorial");
        tutorial = ActiveScene().Find("TutorialManager")->GetComponent<TutorialManager>();
    }
    TutorialManager* tutorial = nullptr;
};

TEST_F(TutorialSceneTest, AtLeastFourSlidesTheFirstShownAndEnterSpaceRightStepThrough) {
    OpenTutorial();
    // Four slides mean at least three steps, enough for Enter, Space and Right to be tried once
    // each.
    ASSERT_GE(tutorial->Images.size(), 4u);
    for (size_t i = 0; i < tutorial->Images.size(); ++i) {
        EXPECT_EQ(tutorial->Images[i]->ActiveSelf(), i == 0) << i;
    }
    const engine::Key keys[] = {engine::Key::Enter, engine::Key::Space, engine::Key::Right};
    const auto last = static_cast<int>(tutorial->Images.size()) - 1;
    for (int i = 1; i <= last; ++i) {
        // The keys take turns: Enter leads to slide 1, Space to slide 2, Right to slide 3, and
        // Enter again to a slide 4 if there is one.
        TapKey(keys[(i - 1) % 3]);
        EXPECT_EQ(tutorial->currentImage, i);
        EXPECT_TRUE(tutorial->Images[static_cast<size_t>(i)]->ActiveSelf());
        EXPECT_FALSE(tutorial->Images[static_cast<size_t>(i - 1)]->ActiveSelf());
    }
    EXPECT_EQ(tutorial->NextButtonText->text, "Play!");
    TapKey(engine::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    EXPECT_EQ(GameManager::Instance()->GameState(), GameManager::MENU);
}

TEST_F(TutorialSceneTest, EscapeSkipsFromAnySlideAndTheTutorialStartsAfreshNextTime) {
    for (int slide = 0; slide < 4; ++slide) {
        SCOPED_TRACE(slide);
        // The game is started in the first round only; later rounds open the tutorial from the
        // menu that the previous Escape returned to.
        if (slide == 0) {
            OpenTutorial();
        } else {
            GameManager::Instance()->LoadTutorial();
            StepFrames(1);
            // The manager belongs to the scene just opened, so the pointer from the last round
            // must be fetched anew.
            tutorial = ActiveScene().Find("TutorialManager")->GetComponent<TutorialManager>();
        }
        EXPECT_EQ(tutorial->currentImage, 0) << "opening again starts at the first slide";
        for (int i = 0; i < slide; ++i) {
            TapKey(engine::Key::Right);
        }
        EXPECT_EQ(tutorial->currentImage, slide);
        TapKey(engine::Key::Escape);
        StepFrames(1);
        EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    }
}

} // namespace
} // namespace game::test
