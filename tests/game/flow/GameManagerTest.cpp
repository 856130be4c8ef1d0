#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"
#include "engine/store/Preferences.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "sdk/primaryads/RewardedAd.hpp"
#include "tests/sdk/StandInAds.hpp"

namespace game::test {
namespace {

// A manager scene like the start-up one, with a level scene that has a game-over panel and a
// spawner, and a menu scene; the spawner's one character is a plain marked object.
class GameManagerTest : public GameTestFixture {
protected:
    sdk::test::StandInAds networks{sdk::test::AlwaysServing()};
    GameManager* gm = nullptr;
    AdsManager* ads = nullptr;
    GoogleAdsManager* google = nullptr;
    CharacterSpawner* spawner = nullptr;
    // Counts how often the "Game" scene was built, which tells a reload of the level from a level
    // that merely stayed open.
    int levelBuilds = 0;

    static void BuildLevel(engine::Scene& s) {
        engine::GameObject& panel = s.CreateObject("GameOver");
        auto& p = panel.AddComponent<GameOverPanel>();
        engine::GameObject& shown = s.CreateObject("Panel");
        // Both parts start hidden, so a test that finds one shown knows that the manager or the
        // panel turned it on.
        shown.SetActive(false);
        engine::GameObject& offer = s.CreateObject("WatchAd");
        offer.SetActive(false);
        p.Panel = &shown;
        p.WatchAdPanel = &offer;
        AddIdleSpawner(s);
    }

    void SetUp() override {
        engine.Scenes().Register("MainMenu", [](engine::Scene& s) { s.CreateObject("Menu"); });
        engine.Scenes().Register("Game", [this](engine::Scene& s) {
            ++levelBuilds;
            BuildLevel(s);
        });
        OpenScene([this](engine::Scene& s) {
            gm = &s.CreateObject("GameManager").AddComponent<GameManager>();
            gm->levels = LevelEntries();
            engine::GameObject& front = s.CreateObject("AdsManager");
            ads = &front.AddComponent<AdsManager>();
            google = &front.CreateChild("GoogleAdsManager").AddComponent<GoogleAdsManager>();
            spawner = &s.CreateObject("CharacterSpawner").AddComponent<CharacterSpawner>();
            spawner->characters = {[] { return std::make_unique<engine::GameObject>("Character Test"); }};
        });
        StepFrames(1); // start-up: the managers move to the persistent scene, the menu opens
        sdk::test::StandInAds::Settle(engine); // both primary advertisements are loaded
    }

    std::string ActiveName() { return engine.Scenes().Active()->Name(); }
    bool PanelShown() { return GameOverPanel::Instance->Panel->ActiveSelf(); }
    bool OfferShown() { return GameOverPanel::Instance->WatchAdPanel->ActiveSelf(); }
    int CharactersIn(engine::Scene& s) {
        int n = 0;
        for (const auto& r : s.Roots()) {
            // A destroyed object can still be among the roots for a while, so it is left out of
            // the count.
            n += r->name == "Character Test" && !r->IsDestroyed() ? 1 : 0;
        }
        return n;
    }
    // Two frames are needed: the first swaps the level in, the second places the character in it.
    void StartRun() {
        gm->PlayGame();
        StepFrames(2);
    }
};

TEST_F(GameManagerTest, StartUpOpensTheMenuOnceWithTheManagersKept) {
    EXPECT_EQ(ActiveName(), "MainMenu");
    EXPECT_EQ(gm->GameState(), GameManager::MENU);
    EXPECT_EQ(engine::Time::TargetFrameRate(), 60);
    EXPECT_EQ(gm->Object().GetScene(), &engine.Scenes().Persistent());
    EXPECT_EQ(GameManager::Instance(), gm);
}

TEST_F(GameManagerTest, LevelNumbersChooseTheirScenes) {
    // Only 0 to 3 name a scene; numbers below, just above and far above that range give an empty
    // name. The names are looked up, not loaded, so Winter, Autumn and Dawn need no registration
    // here.
    const std::pair<int, const char*> table[] = {{0, "Game"}, {1, "Winter"}, {2, "Autumn"}, {3, "Dawn"},
                                                 {4, ""},     {-1, ""},      {1 << 30, ""}};
    for (const auto& [level, scene] : table) {
        EXPECT_EQ(gm->LevelScene(level), scene) << level;
    }
}

TEST_F(GameManagerTest, PlayGameLoadsTheLevelThenPlacesTheCharacterInIt) {
    // The run's values are set to something other than their starting values first, so that the
    // resets PlayGame makes can be seen.
    gm->RewardedImpressionsShown = 2;
    gm->IsMissionCompleted = true;
    engine::Time::SetTimeScale(0.0f);
    gm->PlayGame();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(gm->RewardedImpressionsShown, 0);
    EXPECT_FALSE(gm->IsMissionCompleted);
    StepFrames(1);
    EXPECT_EQ(ActiveName(), "Game");
    EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 0) << "placed the frame after the swap";
    StepFrames(1);
    EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 1);
}

TEST_F(GameManagerTest, ADoubleClickOnPlayPlacesOneCharacter) {
    gm->PlayGame();
    gm->PlayGame();
    // Two frames would be enough for one run; the extra ones give a second load or a second
    // character time to appear.
    StepFrames(4);
    EXPECT_EQ(ActiveName(), "Game");
    EXPECT_EQ(levelBuilds, 1);
    EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 1);
}

TEST_F(GameManagerTest, PlayAgainAndMenuPressedTogether) {
    StartRun();
    gm->GameOver();
    // Play Again, then Menu: the menu opens and no character is placed into it.
    gm->PlayGame();
    // Both calls fall in the same frame and the later one decides the scene. The placing that
    // PlayGame left waiting must be dropped as well, or the character would turn up in the menu.
    gm->ExitMatch();
    StepFrames(4);
    EXPECT_EQ(ActiveName(), "MainMenu");
    EXPECT_EQ(gm->GameState(), GameManager::MENU);
    EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 0);
    // The managers live in the persistent scene, so a character placed from there by mistake would
    // be missed by counting the active scene alone.
    EXPECT_EQ(CharactersIn(engine.Scenes().Persistent()), 0);

    // Menu, then Play Again: the new run gets its one character.
    gm->ExitMatch();
    gm->PlayGame();
    StepFrames(4);
    EXPECT_EQ(ActiveName(), "Game");
    EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 1);
}

TEST_F(GameManagerTest, ALevelOutsideTheRangeLoadsNothingAndPlacesTheCharacterAtOnce) {
    for (int level : {4, -1}) {
        gm->currentLevel = level;
        gm->PlayGame();
        EXPECT_EQ(ActiveName(), "MainMenu");
        // No scene is swapped, so the characters add up in the menu: one after level 4, two after
        // level -1.
        EXPECT_EQ(CharactersIn(*engine.Scenes().Active()), 1 + (level == -1 ? 1 : 0));
    }
    StepFrames(3);
    EXPECT_EQ(ActiveName(), "MainMenu");
}

TEST_F(GameManagerTest, GameOverOffersAContinueOnlyWithAnAdReadyAndFewerThanTwoShown) {
    struct Case {
        bool adReady;
        int shown;
        bool offer;
    };
    const Case cases[] = {{false, 0, false}, {false, 1, false}, {true, 0, true},
                          {true, 1, true},   {true, 2, false},  {true, 5, false}};
    StartRun();
    // Holds on to the loaded advertisement while the rows without one set the manager's pointer to
    // null, so that later rows can put the same one back.
    const std::shared_ptr<sdk::primaryads::RewardedAd> loaded = google->rewardedAd;
    ASSERT_TRUE(loaded != nullptr && loaded->IsLoaded());
    for (const Case& c : cases) {
        google->rewardedAd = c.adReady ? loaded : nullptr;
        gm->RewardedImpressionsShown = c.shown;
        // Hides what the previous row left on screen, or a row that expects no offer would find
        // the old one.
        GameOverPanel::Instance->Panel->SetActive(false);
        GameOverPanel::Instance->WatchAdPanel->SetActive(false);
        gm->GameOver();
        EXPECT_EQ(gm->GameState(), GameManager::GAMEOVER);
        EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
        EXPECT_TRUE(PanelShown());
        EXPECT_EQ(OfferShown(), c.offer) << "ready " << c.adReady << " shown " << c.shown;
    }
}

TEST_F(GameManagerTest, FirstTimeHoldsUntilTheFirstGameOverEver) {
    EXPECT_FALSE(engine.Prefs().HasKey("FirstTime"));
    EXPECT_TRUE(gm->FirstTime());
    gm->SetFirstTime(true);
    EXPECT_FALSE(engine.Prefs().HasKey("FirstTime")) << "setting true stores nothing";
    StartRun();
    gm->GameOver();
    EXPECT_EQ(engine.Prefs().GetInt("FirstTime"), 1);
    EXPECT_FALSE(gm->FirstTime());
}

TEST_F(GameManagerTest, SignedInFlagDefaultsToNotSignedInAndIsStored) {
    EXPECT_FALSE(gm->IsSignedIn());
    // The stored flag is 1 for signed in and 2 for not signed in; by the time IsSignedIn has
    // answered, the 2 is in the store.
    EXPECT_EQ(engine.Prefs().GetInt("signIn"), 2);
    gm->SetIsSignedIn(true);
    EXPECT_EQ(engine.Prefs().GetInt("signIn"), 1);
    EXPECT_TRUE(gm->IsSignedIn());
    engine.Prefs().SetInt("signIn", 7); // an odd stored value counts as not signed in
    EXPECT_FALSE(gm->IsSignedIn());
    EXPECT_EQ(gm->HighScoreString(), "HighScore");
}

TEST_F(GameManagerTest, ResumeAfterGameOverClearsTheFallingObjectsOnly) {
    StartRun();
    ObjectSpawner& sp = *ObjectSpawner::Instance;
    engine::GameObject& falling = ActiveScene().CreateObject("Falling");
    engine::GameObject& carried = ActiveScene().CreateObject("Carried");
    sp.ObjectsInScene.push_back(&falling);
    // Handles turn false once their object is destroyed, so they can be tested after the frame in
    // which the references above may have gone stale.
    engine::Handle<engine::GameObject> f = &falling;
    engine::Handle<engine::GameObject> c = &carried;

    gm->Pause();
    EXPECT_EQ(gm->GameState(), GameManager::PAUSE);
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    gm->Resume();
    // Gives a destruction asked for by Resume the frame it needs to take effect; without it the
    // next check would prove nothing.
    StepFrames(1);
    EXPECT_TRUE(f) << "resuming a pause destroys nothing";
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);

    gm->GameOver();
    gm->Resume();
    StepFrames(1);
    EXPECT_FALSE(f);
    EXPECT_TRUE(c);
    EXPECT_TRUE(sp.ObjectsInScene.empty());
    EXPECT_EQ(gm->GameState(), GameManager::INGAME);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(GameManagerTest, PlayAgainAndExitUnfreezeTimeBeforeTheNextScene) {
    StartRun();
    gm->GameOver();
    ASSERT_EQ(engine::Time::TimeScale(), 0.0f);
    const int builds = levelBuilds;
    GameOverPanel::Instance->PlayAgain();
    // Checked before any frame is stepped: the time scale is shared by all scenes, so a level
    // opened at 0 would start frozen.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    StepFrames(2);
    EXPECT_EQ(levelBuilds, builds + 1);

    gm->Pause();
    gm->ExitMatch();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(gm->GameState(), GameManager::MENU);
    StepFrames(1);
    EXPECT_EQ(ActiveName(), "MainMenu");
}

TEST_F(GameManagerTest, StartTimerAndTutorial) {
    gm->StartTimer();
    EXPECT_EQ(gm->GameState(), GameManager::INGAME);
    engine.Scenes().Register("Tutorial", [](engine::Scene&) {});
    // Neither 0 nor 1, so that either a freeze or a reset by LoadTutorial would show; the scale
    // must come through unchanged.
    engine::Time::SetTimeScale(0.5f);
    gm->LoadTutorial();
    StepFrames(1);
    EXPECT_EQ(ActiveName(), "Tutorial");
    EXPECT_EQ(engine::Time::TimeScale(), 0.5f);
    EXPECT_EQ(gm->GameState(), GameManager::INGAME);
}

} // namespace
} // namespace game::test
