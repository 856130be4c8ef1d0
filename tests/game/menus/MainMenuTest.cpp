// The real main menu, opened by the start-up scene and driven through its controls: gold, mission,
// levels, characters and unlocking, the overlays it uses, and the keyboard.

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/store/RecordXml.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/menus/CharacterDetails.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <functional>

namespace game::test {
namespace {

// Runs the real menu by pressing its named controls or sending keys, then compares what it shows
// with what is stored. Progress and choices have to be in the preferences before Start, because
// the menu reads them as it opens. Helpers look objects up by name on each call, and Gold reads
// the stored progress instead of the label, so a label that lags behind the store is noticed.
// Panels open and close over several frames, so tests step the game before they look.
class MainMenuTest : public GameTestFixture {
protected:
    void Start() {
        StartGame({}, 3);
        ASSERT_NE(MainMenu::Instance(), nullptr);
    }
    /// Starts with this progress stored.
    void StartWith(int64_t gold, std::vector<int32_t> bought = {}, int32_t mission = 0) {
        SavedData data;
        data.Gold = gold;
        data.CurrentMission = mission;
        for (int32_t id : bought) {
            data.Characters.push_back({id});
        }
        // Written under the key the game reads its progress from, and before Start, so the menu
        // opens with it.
        engine.Prefs().SetString("SavedData", engine::WriteRecord(data));
        Start();
    }
    engine::GameObject& Find(const std::string& name) {
        if (engine::GameObject* found = FindInScene(name)) {
            return *found;
        }
        ADD_FAILURE() << "no " << name;
        // Static, so that the reference stays valid after the return; every failed lookup shares
        // this one object.
        static engine::GameObject none("none");
        return none;
    }
    // Steps a single frame, which is enough for the press itself. A panel that opens or closes
    // needs further frames from the caller.
    void Click(const std::string& name) {
        engine.GetInput().ClickControl(Find(name));
        StepFrames(1);
    }
    MainMenu& Menu() { return *MainMenu::Instance(); }
    int64_t Gold() { return DataSaver::LoadProgress().Gold; }
    bool Shown(const std::string& name) { return Find(name).ActiveSelf(); }
    bool InfoShown() { return InformationPanel::Instance()->InfoPanel->ActiveSelf(); }
    void OpenCharacters() {
        Click(ui::CharacterButton);
        // Gives the panel half a second at sixty frames a second to finish opening before its
        // cards are used.
        StepFrames(30);
    }
    int32_t Chosen() { return CharacterSpawner::Instance()->CurrentCharacter(); }
};

TEST_F(MainMenuTest, AFreshInstallShows500GoldTheFirstMissionAndStoresTheLevel) {
    Start();
    EXPECT_EQ(Menu().GoldText->text, "500");
    const Mission* first = MissionsManager::Instance()->GetCurrentMission();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Menu().MissionDescriptionText->text, first->Description());
    EXPECT_EQ(Menu().MissionRewardText->text, "Reward: 100");
    // HasKey is asked as well, because the value 0 alone would not prove that the level was
    // stored.
    EXPECT_TRUE(engine.Prefs().HasKey("CurrentLevel"));
    EXPECT_EQ(engine.Prefs().GetInt("CurrentLevel"), 0);
    EXPECT_EQ(Menu().PlayButtonText.front()->text, "(Summer)");
}

TEST_F(MainMenuTest, TheMenuRemovesTheLoadingOverlayTwoRealSecondsAfterItOpens) {
    Start();
    LoadingPanel* loading = LoadingPanel::Instance();
    ASSERT_NE(loading, nullptr);
    loading->Show(); // as if the overlay had been up when the menu came
    // At sixty frames a second 130 frames are about 2.17 seconds, just beyond the two seconds
    // after which the overlay goes.
    StepFrames(130);
    EXPECT_FALSE(loading->LoadingPan->ActiveSelf()) << "the hide of the menu's creation ran";
}

TEST_F(MainMenuTest, BigBalancesAndRewardsAreGrouped) {
    // Mission 10 is picked for its reward of 1800, so the balance and the reward both have digits
    // to group.
    StartWith(1234567, {}, 10);
    EXPECT_EQ(Menu().GoldText->text, "1,234,567");
    EXPECT_EQ(Menu().MissionRewardText->text, "Reward: 1,800");
}

TEST_F(MainMenuTest, AfterTheLastMissionTheMissionAreaSaysSoWithoutAReward) {
    // A stored mission number of 12 lies beyond the last mission, so there is none to describe or
    // reward.
    StartWith(900, {}, 12);
    EXPECT_EQ(Menu().MissionDescriptionText->text, "All missions done!");
    EXPECT_EQ(Menu().MissionRewardText->text, "");
    EXPECT_EQ(Menu().GoldText->text, "900");
}

TEST_F(MainMenuTest, ChoosingLevel2ShowsAutumnOnEveryLabelAndOnlyItsMarkerAndSurvivesARestart) {
    Start();
    Click("LevelButton");
    StepFrames(30);
    ASSERT_TRUE(Shown("SelectLevelPanel"));
    Click("LevelAutumn");
    for (const auto& label : Menu().PlayButtonText) {
        EXPECT_EQ(label->text, "(Autumn)");
    }
    // Level 2 is Autumn, so the marker at index 2 must be on and all the others off.
    for (size_t i = 0; i < Menu().SelectedLevelImage.size(); ++i) {
        EXPECT_EQ(Menu().SelectedLevelImage[i]->ActiveSelf(), i == 2) << i;
    }
    EXPECT_EQ(engine.Prefs().GetInt("CurrentLevel"), 2);
    // Closing takes about a second, and 62 frames are just over that at sixty a second.
    StepFrames(62);
    EXPECT_FALSE(Shown("SelectLevelPanel")) << "a pick closes the panel, a second later it is gone";
    // Clears the level in memory before the menu is opened again, so the 2 found afterwards can
    // only have come from the store.
    GameManager::Instance()->currentLevel = 0;
    GameManager::Instance()->ExitMatch();
    StepFrames(2);
    EXPECT_EQ(GameManager::Instance()->currentLevel, 2);
    EXPECT_EQ(Menu().PlayButtonText.front()->text, "(Autumn)");
}

TEST_F(MainMenuTest, AStoredLevelOutsideTheFourReadsAsLevel0) {
    // The valid levels are 0 to 3. These are the first value above, the first below, and the
    // largest an int32_t can hold.
    for (int32_t stored : {4, -1, 2147483647}) {
        engine.Prefs().SetInt("CurrentLevel", stored);
        // Only the first pass starts the game. Later passes leave the match, which opens the menu
        // again and makes it read the newly stored level.
        if (MainMenu::Instance() == nullptr) {
            Start();
        } else {
            GameManager::Instance()->ExitMatch();
            StepFrames(2);
        }
        EXPECT_EQ(GameManager::Instance()->currentLevel, 0) << stored;
        // The corrected level is written back too, not just used for this run.
        EXPECT_EQ(engine.Prefs().GetInt("CurrentLevel"), 0) << stored;
        EXPECT_EQ(Menu().PlayButtonText.front()->text, "(Summer)");
    }
}

TEST_F(MainMenuTest, OneGoldShortOfThePriceSaysNotEnoughGoldAndAsksNothing) {
    // Robot costs 600, as the next test shows by paying exactly that.
    StartWith(599);
    OpenCharacters();
    Click("CardRobot");
    EXPECT_TRUE(InfoShown());
    EXPECT_EQ(InformationPanel::Instance()->InfoText->text, "not enough gold");
    EXPECT_FALSE(Shown("UnlockPanel"));
    EXPECT_EQ(Chosen(), 0);
    EXPECT_EQ(Gold(), 599);
}

TEST_F(MainMenuTest, ExactlyThePriceUnlocksOnceClosesTheQuestionAndKeepsTheChoice) {
    StartWith(600);
    OpenCharacters();
    // Penguin is free and is chosen first, so a wrong switch to Robot on unlocking would show as 2
    // instead of 1.
    Click("CardPenguin");
    ASSERT_EQ(Chosen(), 1);
    Click("CardRobot");
    ASSERT_TRUE(Shown("UnlockPanel"));
    EXPECT_EQ(Menu().UnlockPanelText->text, "are you sure you want to unlock Robot ?");
    Click(ui::ConfirmButton);
    EXPECT_EQ(Gold(), 0);
    EXPECT_FALSE(Shown("UnlockPanel")) << "a confirm closes the question";
    EXPECT_FALSE(Find("CardRobot").FindChild(ui::CardLock)->ActiveSelf());
    EXPECT_EQ(Menu().GoldText->text, "0");
    EXPECT_EQ(Chosen(), 1) << "the unlock does not choose";
    // A second confirm (say, a double press) finds nothing pending.
    Menu().UnlockItem();
    EXPECT_EQ(Gold(), 0);
    // The balance is already 0 here, so the number of bought characters is what shows that the
    // second call added nothing.
    EXPECT_EQ(DataSaver::LoadProgress().Characters.size(), 1u);
    Click("CardRobot");
    EXPECT_EQ(Chosen(), 2) << "a second tap chooses it";
}

TEST_F(MainMenuTest, TheBalanceIsTestedAgainWhenTheUnlockIsConfirmed) {
    StartWith(1000);
    OpenCharacters();
    Click("CardRocket");
    ASSERT_TRUE(Shown("UnlockPanel"));
    // Changes the stored progress behind the menu's back while the question is open. Confirming
    // has to load the balance again: the 1000 seen earlier was enough for Rocket, the 100 is not.
    SavedData data = DataSaver::LoadProgress();
    data.Gold = 100; // spent elsewhere meanwhile
    DataSaver::SaveProgress(data);
    Click(ui::ConfirmButton);
    EXPECT_EQ(Gold(), 100);
    EXPECT_TRUE(DataSaver::LoadProgress().Characters.empty());
    EXPECT_TRUE(InfoShown());
    EXPECT_FALSE(Shown("UnlockPanel"));
    EXPECT_TRUE(Find("CardRocket").FindChild(ui::CardLock)->ActiveSelf());
}

TEST_F(MainMenuTest, CancelForgetsTheQuestion) {
    StartWith(5000);
    OpenCharacters();
    Click("CardOwl");
    Click("CancelButton");
    EXPECT_FALSE(Shown("UnlockPanel"));
    // Calls the unlock directly, since the question and its button are closed by now. The 5000
    // would cover a purchase, so an unchanged balance means that nothing was pending.
    Menu().UnlockItem();
    EXPECT_EQ(Gold(), 5000);
}

TEST_F(MainMenuTest, FreeCharactersAreAlwaysChosenAndLockedOnesNever) {
    StartWith(0);
    OpenCharacters();
    // With no gold a tap on a locked card can neither buy nor choose, so the choice stays at
    // character 0.
    Click("CardDragon");
    EXPECT_EQ(Chosen(), 0);
    Click("CardPenguin");
    EXPECT_EQ(Chosen(), 1);
    EXPECT_TRUE(Menu().SelectedCharacterImage[1]->ActiveSelf());
    EXPECT_FALSE(Menu().SelectedCharacterImage[0]->ActiveSelf());
    // Sleepy is character 0, so this goes back to the first choice and shows that a free card can
    // be chosen again.
    Click("CardSleepy");
    EXPECT_EQ(Chosen(), 0);
}

TEST_F(MainMenuTest, DuplicateAndUnknownBoughtIdsDoNoHarmAndNothingIsPaidTwice) {
    // Id 4 is Foxy, listed twice; 99 and -7 belong to no card and must be passed over.
    StartWith(3000, {4, 4, 99, -7});
    OpenCharacters();
    EXPECT_FALSE(Find("CardFoxy").FindChild(ui::CardLock)->ActiveSelf());
    // A tap on an unlocked card would choose it, so the question is opened by hand. The 3000 would
    // cover the price of 1200, which leaves the bought list as the only reason not to pay.
    Menu().ShowUnlockPanel("Foxy", 4, true, 1200, Find("CardFoxy").FindChild(ui::CardLock));
    Menu().UnlockItem();
    EXPECT_EQ(Gold(), 3000) << "already bought: no second payment";
    Click("CardFoxy");
    EXPECT_EQ(Chosen(), 4);
}

TEST_F(MainMenuTest, AStoredChoiceThatWasNeverUnlockedPlaysCharacter0) {
    // Has to be stored before StartWith, because the choice is checked against the bought
    // characters while the menu opens.
    engine.Prefs().SetInt("currentCharacter", 5);
    StartWith(500);
    EXPECT_EQ(Menu().currentCharacter, 0);
    EXPECT_EQ(engine.Prefs().GetInt("currentCharacter"), 0);
    // The menu, the store and the spawner each hold the choice, and all three must agree on 0.
    EXPECT_EQ(CharacterSpawner::Instance()->currentCharacter, 0);
}

TEST_F(MainMenuTest, AStoredChoiceThatWasUnlockedStays) {
    // The same stored choice as in the test before, but now with 5 among the bought ids.
    engine.Prefs().SetInt("currentCharacter", 5);
    StartWith(500, {5});
    EXPECT_EQ(Menu().currentCharacter, 5);
    EXPECT_TRUE(Menu().SelectedCharacterImage[5]->ActiveSelf());
}

TEST_F(MainMenuTest, TheKeyboardReachesEverythingAndEscapeClosesTheTopPanel) {
    StartWith(700);
    auto* focus = Find("Canvas").GetComponent<engine::KeyFocus>();
    ASSERT_NE(focus, nullptr);
    // Tab walks the whole screen and comes back round.
    std::vector<std::string> seen;
    // Sixteen presses are more than the nine controls looked for, so the walk passes the end and
    // starts over. Names met twice do no harm, since only their presence is checked.
    for (int i = 0; i < 16; ++i) {
        TapKey(engine::Key::Tab);
        ASSERT_NE(focus->Focused(), nullptr);
        seen.push_back(focus->Focused()->name);
    }
    for (const char* name :
         {ui::PlayButton, "LevelButton", ui::CharacterButton, "TutorialButton", "DailyButton",
          ui::SettingsButton, ui::SignInButton, "AchievementsButton", "LeaderboardButton"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
    }
    ASSERT_NE(focus->ring.Get(), nullptr);
    EXPECT_TRUE(focus->ring->ActiveSelf()) << "the ring shows where the focus is";

    // To the character button by arrows, Enter opens the panel and the focus moves into it.
    while (focus->Focused()->name != ui::CharacterButton) {
        // The loop ends because Tab comes round to every control, as the walk above checks.
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Enter);
    StepFrames(30);
    ASSERT_TRUE(Shown(ui::SelectCharacterPanel));
    ASSERT_NE(focus->Focused(), nullptr);
    EXPECT_NE(focus->Focused()->name, ui::CharacterButton) << "the covered controls lose the focus";
    // Right to Robot (Close, Sleepy, Penguin, Robot in reading order: walk by arrows).
    while (focus->Focused()->name != "CardSleepy") {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Right);
    EXPECT_EQ(focus->Focused()->name, "CardPenguin");
    TapKey(engine::Key::Enter);
    StepFrames(1);
    EXPECT_EQ(Chosen(), 1);
    // Moves on from Penguin to Robot. The 700 in hand covers its price of 600, so Enter brings up
    // the question and not the message about gold.
    TapKey(engine::Key::Right);
    TapKey(engine::Key::Enter);
    StepFrames(1);
    ASSERT_TRUE(Shown("UnlockPanel"));
    EXPECT_TRUE(focus->Focused()->name == ui::ConfirmButton || focus->Focused()->name == "CancelButton");
    // Two panels are open now, and one Escape may close only the upper one.
    TapKey(engine::Key::Escape);
    EXPECT_FALSE(Shown("UnlockPanel")) << "Escape closes only the question";
    EXPECT_TRUE(Shown(ui::SelectCharacterPanel));
    // The focus returns to the card only after another frame.
    StepFrames(1);
    EXPECT_EQ(focus->Focused()->name, "CardRobot") << "the focus is back on the card that asked";
    TapKey(engine::Key::Escape);
    StepFrames(62);
    EXPECT_FALSE(Shown(ui::SelectCharacterPanel));
    EXPECT_EQ(focus->Focused()->name, ui::CharacterButton) << "and on the button that opened the panel";
    TapKey(engine::Key::Down);
    EXPECT_NE(focus->Focused(), nullptr) << "back on the menu's own controls";
    EXPECT_EQ(Gold(), 700);
}

TEST_F(MainMenuTest, EachPanelOpensWithTheFocusOnTheChosenLevelOrCharacter) {
    // Neither stored choice is the first entry of its panel, so a focus that simply starts at the
    // first entry would fail.
    engine.Prefs().SetInt("CurrentLevel", 2);
    engine.Prefs().SetInt("currentCharacter", 1);
    StartWith(700);
    auto* focus = Find("Canvas").GetComponent<engine::KeyFocus>();
    struct Case {
        const char* button;
        const char* panel;
        const char* chosen;
    };
    for (const Case& c : {Case{"LevelButton", "SelectLevelPanel", "LevelAutumn"},
                          Case{"CharacterButton", "SelectCharacterPanel", "CardPenguin"}}) {
        // Nothing may have the focus before the first Tab, so null is tested before the name is
        // read.
        while (focus->Focused() == nullptr || focus->Focused()->name != c.button) {
            TapKey(engine::Key::Tab);
        }
        TapKey(engine::Key::Enter);
        StepFrames(30);
        ASSERT_TRUE(Shown(c.panel));
        ASSERT_NE(focus->Focused(), nullptr);
        EXPECT_EQ(focus->Focused()->name, c.chosen) << c.panel;
        TapKey(engine::Key::Escape);
        StepFrames(62);
        EXPECT_FALSE(Shown(c.panel));
        EXPECT_EQ(focus->Focused()->name, c.button) << "back on the button that opened it";
    }
    // A level chosen in the panel is where the focus is the next time it opens.
    while (focus->Focused()->name != "LevelButton") {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Enter);
    StepFrames(30);
    // The focus starts on Autumn, level 2, and one step left is Winter, level 1.
    TapKey(engine::Key::Left);
    TapKey(engine::Key::Enter);
    // Long enough for the pick to close the panel, so the next Enter falls on the level button
    // again and reopens it.
    StepFrames(62);
    EXPECT_EQ(GameManager::Instance()->currentLevel, 1);
    TapKey(engine::Key::Enter);
    StepFrames(30);
    EXPECT_EQ(focus->Focused()->name, "LevelWinter");
}

TEST_F(MainMenuTest, TheEnterThatClosesAMessageDoesNotAlsoPressWhereTheFocusFallsBack) {
    // 700 is too little for Rocket, so pressing its card brings up the message.
    StartWith(700);
    auto* focus = Find("Canvas").GetComponent<engine::KeyFocus>();
    OpenCharacters();
    while (focus->Focused() == nullptr || focus->Focused()->name != "CardRocket") {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Enter);
    StepFrames(2);
    ASSERT_TRUE(InfoShown());
    TapKey(engine::Key::Enter); // closes "not enough gold"
    StepFrames(30);
    EXPECT_FALSE(InfoShown());
    EXPECT_TRUE(Shown(ui::SelectCharacterPanel));
    // A closing panel stays active for about a second, so after 30 frames being active proves
    // little. A box still at full size shows that no close has begun.
    EXPECT_EQ(Find(ui::SelectCharacterPanel).FindChild(ui::PanelBox)->GetTransform().LocalScale().x, 1.0f)
        << "the character panel stays open";
    TapKey(engine::Key::Left);
    TapKey(engine::Key::Enter);
    StepFrames(2);
    // The keys pressed since the message must not have reached the play button underneath and
    // started a match.
    EXPECT_EQ(GameManager::Instance()->GameState(), GameManager::MENU);
}

// Runs the same test with and without a finished run behind the player; the parameter is true when
// a run has ended.
class TutorialAdTest : public MainMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TutorialAdTest, TheTutorialButtonShowsAnInterstitialOnlyOnceARunHasEnded) {
    const bool runEnded = GetParam();
    sdk::test::StandInAds networks(sdk::test::AlwaysServing());
    sdk::adkit::AdSettings::Current().secondary.fill = 0.0;
    if (runEnded) {
        // Stored before the game starts, as it would be after an earlier run.
        engine.Prefs().SetInt(GameManager::FIRSTTIME, 1);
    }
    Start();
    ASSERT_EQ(sdk::adkit::AdOverlay::Showing(), nullptr) << "nothing loaded yet when the menu opened";
    // Lets the ads finish loading first. Without this, a missing interstitial could just mean that
    // none was ready.
    sdk::test::StandInAds::Settle(engine);
    ASSERT_TRUE(GoogleAdsManager::Instance()->IsInterstitialReady());
    Click("TutorialButton");
    EXPECT_EQ(sdk::adkit::AdOverlay::Showing() != nullptr, runEnded);
    StepFrames(2);
    EXPECT_EQ(ActiveScene().Name(), "Tutorial") << "the tutorial opens either way";
    // The key appears only when an impression is counted, so its absence shows that the cap was
    // not touched before the first run.
    EXPECT_EQ(engine.Prefs().HasKey("AdImpressions"), runEnded) << "the cap is asked only after a run";
}

INSTANTIATE_TEST_SUITE_P(FirstTime, TutorialAdTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two cases readable names in the test list instead of 0
                             // and 1.
                             return std::string(info.param ? "AfterARun" : "BeforeAnyRun");
                         });

TEST_F(MainMenuTest, EveryShowNameOpensSomething) {
    Start();
    // Takes the names from the game's own list, so a screen added there is tried here without
    // changing the test.
    for (const std::string& name : ScreenNames()) {
        EXPECT_TRUE(ShowScreen(name)) << name;
    }
    // An unknown name must be refused, or the checks in the loop would prove nothing.
    EXPECT_FALSE(ShowScreen("nowhere"));
}

} // namespace
} // namespace game::test
