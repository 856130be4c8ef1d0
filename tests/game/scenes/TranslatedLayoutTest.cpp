// Every screen built in every language the game speaks, its texts measured in the font they are drawn
// with: a translation may be set a little smaller to fit its box, never so much that it is hard to
// read, and a wrapped sentence keeps every word.

#include "tests/game/GameTestFixture.hpp"
#include "tests/game/LabelFit.hpp"

#include "engine/core/Transform.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/menus/WrappedText.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/gameservice/AchievementsScreen.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace game::test {
namespace {

// Splits at whitespace and drops it, so two texts compare equal when they have the same words in
// the same order, wherever their lines break: "a  b" and "a\nb" both give {a, b}.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// Runs each of its tests once per language code given at the end of the file. The language is
// chosen in the constructor, before a test builds its first scene, so texts are looked up in that
// language from the start.
class TranslatedLayoutTest : public GameTestFixture, public ::testing::WithParamInterface<const char*> {
protected:
    TranslatedLayoutTest() {
        engine::Translation::SetFolder(CRATEFALL_BUILD_CATALOGS);
        // An EXPECT because a constructor cannot use ASSERT, which returns from the function it
        // stands in. The menu test checks the current language again.
        EXPECT_TRUE(engine::Translation::Use(GetParam()));
    }
    // The folder is set through a static call and would otherwise stay set for tests that run
    // later in the same process.
    ~TranslatedLayoutTest() override { engine::Translation::SetFolder({}); }

    // Every label of the tree, shown or not yet shown, that would be drawn too small to fit its box.
    void Measure(engine::GameObject& o, const std::string& where, const engine::GameObject* root) {
        // The label check is given the whole tree, so it runs for the root alone. Repeating it at
        // each child would report the same label once per ancestor and inflate the measured count.
        // The wrapped-text check below looks at one object, so it does run at every level of the
        // recursion.
        if (&o == root) {
            std::vector<std::string> found;
            TooSmallLabels(o, engine.Metrics(), false, found, measured);
            for (const std::string& line : found) {
                ADD_FAILURE() << where << ": " << line;
            }
        }
        if (const auto* wrapped = o.GetComponent<WrappedText>(); wrapped != nullptr && wrapped->IsActive()) {
            std::string shown;
            for (const auto& line : wrapped->lines) {
                // The added space keeps the last word of one line apart from the first of the
                // next: "pick up" and "the crate" would otherwise read "pick upthe crate". A line
                // without a label counts as empty.
                shown += (line ? line->text : std::string()) + " ";
            }
            EXPECT_EQ(Words(shown), Words(wrapped->source->text)) << where << ": every word on its lines";
        }
        for (engine::Transform* child : o.GetTransform().Children()) {
            Measure(child->Object(), where, root);
        }
    }
    void MeasureScene(const std::string& where) {
        // Both scenes are walked because screens such as the service's sign-in screen are roots of
        // the persistent scene, not of the active one.
        for (engine::Scene* scene : {&ActiveScene(), &engine.Scenes().Persistent()}) {
            for (const auto& root : scene->Roots()) {
                Measure(*root, where, root.get());
            }
        }
    }
    // Adds up over all MeasureScene calls of one test, so a label measured twice counts twice.
    int measured = 0;
};

TEST_P(TranslatedLayoutTest, TheMenuAndItsPanelsFitEveryText) {
    StartGame();
    ASSERT_NE(MainMenu::Instance(), nullptr);
    EXPECT_EQ(engine::Translation::Current(), GetParam());
    // The panels are opened here and measured at the end of the test, which works because the
    // label check also takes labels that are not shown.
    for (const char* screen : {"levels", "characters", "unlock", "info"}) {
        ASSERT_TRUE(ShowScreen(screen));
        StepFrames(2);
    }
    // The questions and answers the menu puts up while it is played.
    MainMenu& menu = *MainMenu::Instance();
    // The same panel is refilled for each name, so it has to be measured inside the loop, before
    // the next name replaces the text.
    for (const char* name : {"Sleepy", "Penguin", "Robot", "Rocket", "Foxy", "Bunny", "Owl", "Dragon"}) {
        menu.ShowUnlockPanel(engine::Tr(name), 2, true, 2500, nullptr);
        MeasureScene(name);
    }
    MainMenuSignIn* signIn = FindInScene("MainMenuSignIn")->GetComponent<MainMenuSignIn>();
    ASSERT_NE(signIn, nullptr);
    for (const int32_t asked : {0, 1}) {
        signIn->ShowSignInConfirmationPanel(asked);
        const std::string text = asked == 0 ? "leaderboard request" : "achievements request";
        StepFrames(1);
        MeasureScene(text);
    }
    MeasureScene("main menu");
    // Guards against a pass in which hardly any label was found and so nothing could fail.
    EXPECT_GT(measured, 40);
}

TEST_P(TranslatedLayoutTest, EveryLevelItsPanelsAndTheTutorialFitEveryText) {
    StartGame();
    for (const LevelDefinition& level : Levels()) {
        OpenScene([&level](engine::Scene& scene) { BuildLevelScene(scene, level); });
        StepFrames(1);
        GameOverPanel* over = GameOverPanel::Instance.Get();
        ASSERT_NE(over, nullptr);
        over->ShowPanel();
        over->ShowMissionCompletePanel();
        if (engine::Label* score = over->ScoreText.Get()) {
            // Nine digits make the line long, so a box that fits just small scores fails. The text
            // is set after ShowPanel so that the panel's own score cannot replace it.
            score->text = engine::Fill(engine::Tr("Score : {0}"), {engine::Locale::FormatN0(999999999)});
        }
        over->SetMissionCompleteText(MissionsManager::RewardMessage(3000));
        StepFrames(1);
        MeasureScene(level.displayName);
    }
    OpenScene(BuildTutorialScene);
    StepFrames(1);
    MeasureScene("tutorial");
}

TEST_P(TranslatedLayoutTest, TheServicesScreensAndTheAdsFitEveryText) {
    StartGame();
    const auto registration = sdk::gameservice::Registration::Load("sdk/games_registration.xml");
    sdk::gameservice::AchievementsScreen::Open(registration.achievements);
    StepFrames(1);
    MeasureScene("achievements");
    // Each screen is closed, and a frame run, before the next one opens. Otherwise a failure could
    // be reported under the name of the wrong screen.
    sdk::gameservice::AchievementsScreen::Showing()->Close();
    StepFrames(1);
    sdk::gameservice::LeaderboardScreen::Open(registration.leaderboards.front().name);
    StepFrames(1);
    MeasureScene("leaderboard");
    sdk::gameservice::LeaderboardScreen::Showing()->Close();
    StepFrames(1);
    sdk::gameservice::SignInScreen::Open({}, "", nullptr);
    StepFrames(1);
    MeasureScene("sign-in");
    sdk::gameservice::SignInScreen::Showing()->Cancel();
    StepFrames(1);
    sdk::adkit::AdOverlay::Open({.rewarded = true, .testAd = true, .network = "Stand-in Network"}, nullptr);
    StepFrames(1);
    MeasureScene("advertisement");
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedLayoutTest,
                         ::testing::Values("en", "de", "fr", "es", "it", "pt_BR", "nl", "pl", "ru"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The code becomes part of the test's name, where GoogleTest accepts
                             // letters, digits and underscores. That suits "pt_BR"; a code with a
                             // hyphen would need converting first.
                             return std::string(info.param);
                         });

} // namespace
} // namespace game::test
