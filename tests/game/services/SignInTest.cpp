// Sign-in from the main menu, the achievements manager's replay and what reaches the games service
// when, played through the real scenes over the stand-in service.

#include "tests/game/GameTestFixture.hpp"
#include "tests/sdk/StandInService.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace game::test {
namespace {

using sdk::gameservice::GamesClient;
using sdk::gameservice::GamesService;
using sdk::gameservice::SignInScreen;
using sdk::test::StandInService;

// Builds the exact line the service's log holds for a reported achievement, so whole lists can be
// compared for equality.
std::string Progress(const char* id) {
    return std::string("progress ") + id + " 100";
}
// The matching line for a score: 1500 gives "score ", the leaderboard's identifier and " 1500".
std::string Score(int64_t value) {
    return std::string("score ") + GPGSIds::leaderboard_endless + " " + std::to_string(value);
}

// Presses the menu's controls by name and moves time by hand, so a test decides when an answer
// from the service can arrive. Between pressing and checking there is usually a Pass for the
// service and some frames for the menu.
class SignInTest : public GameTestFixture {
protected:
    /// The program starts: the start-up scene, then the main menu.
    void Start() { StartGame(); }
    /// The program ends and starts again on the same device.
    void Restart() {
        // The client's state and the log are cleared, while the preferences and the service's
        // accounts are left alone. That is what lets the next start find the stored flag and sign
        // in silently.
        engine.Scenes().Shutdown();
        GamesClient::Reset();
        GamesService::ClearSentLog();
        Start();
    }
    void Pass(double seconds) { StandInService::Pass(engine, seconds); }

    // Returns the first object of that name in any loaded scene, including hidden ones, so finding
    // a control does not mean the player can see it.
    engine::GameObject* Control(std::string_view name) {
        for (engine::Scene* s : engine.Scenes().Loaded()) {
            for (const auto& root : s->Roots()) {
                if (engine::GameObject* found = root->FindInSubtree(name)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    void Click(std::string_view name) {
        engine::GameObject* control = Control(name);
        ASSERT_NE(control, nullptr) << name;
        engine.GetInput().ClickControl(*control);
        // Each click runs one frame, which matters to the tests that count frames or press twice
        // in a row.
        engine.Step();
    }
    bool Shown(std::string_view name) {
        engine::GameObject* o = Control(name);
        return o != nullptr && o->ActiveInHierarchy();
    }

    /// The player signs in from the menu's Sign In button with `name` on the service's screen.
    void SignInByMenu(const std::string& name) {
        // Opens the screen, waits for it, confirms the name, waits for the answer and gives the
        // menu two frames to show the result. The reports that follow a sign-in are in the log
        // when this returns, but the service may not have worked through them yet.
        Click(ui::SignInButton);
        Pass(0.3);
        ASSERT_NE(SignInScreen::Showing(), nullptr);
        SignInScreen::Showing()->SetName(name);
        SignInScreen::Showing()->Confirm();
        Pass(0.3);
        StepFrames(2);
    }

    /// Only the reports (achievements and scores) of the sent log, in order.
    static std::vector<std::string> Reports() {
        std::vector<std::string> out;
        for (const std::string& line : GamesService::SentLog()) {
            if (line.starts_with("progress ") || line.starts_with("score ")) {
                out.push_back(line);
            }
        }
        return out;
    }

    engine::Preferences& Prefs() { return engine.Prefs(); }

    StandInService service;
};

TEST_F(SignInTest, AFirstSignInFromTheMenuStoresTheFlagAndReportsTheSignInAchievementAndTheHighScore) {
    // Stored before the start, as if earned in an earlier run while signed out. It is expected
    // back as the score reported after the sign-in.
    Prefs().SetString(GameManager::HIGHSCORE, "1500");
    Start();
    EXPECT_TRUE(Shown(ui::SignInButton));
    EXPECT_FALSE(Shown(ui::SignOutButton));
    EXPECT_EQ(Prefs().GetInt(GameManager::SIGNIN), 2) << "a fresh install reads the flag as signed out";
    SignInByMenu("Ada");
    EXPECT_EQ(Prefs().GetInt(GameManager::SIGNIN), 1);
    EXPECT_FALSE(Shown(ui::SignInButton));
    EXPECT_TRUE(Shown(ui::SignOutButton));
    EXPECT_FALSE(Shown("SignInConfirmationPanel"));
    EXPECT_FALSE(Shown(ui::InformationOverlay));
    EXPECT_EQ(Reports(), (std::vector<std::string>{Progress(GPGSIds::achievement_a_registered_box_catcher),
                                                   Score(1500)}));
    // The reports were sent above; this wait lets the service record them before its summary is
    // read.
    Pass(0.3);
    const GamesService::PlayerSummary summary = GamesService::Summarize(GPGSIds::leaderboard_endless);
    EXPECT_EQ(summary.unlocked, 1);
    EXPECT_EQ(summary.best, 1500);
    EXPECT_TRUE(engine.Prefs().HasKey(GPGSIds::achievement_a_registered_box_catcher));
}

TEST_F(SignInTest, SignInWhileAuthenticatedFinishesAtOnceAndSendsNothing) {
    Start();
    SignInByMenu("Ada");
    // Cleared so that the empty log at the end speaks for the second attempt alone.
    GamesService::ClearSentLog();
    MainMenuSignIn::Instance()->PlayGamesSignIn(true);
    // IsSigningIn() reads true once an attempt has ended, and SignInStatus() tells whether it
    // succeeded. No frame has run since the call, so the attempt must have ended inside it.
    EXPECT_TRUE(AuthenticationController::Instance()->IsSigningIn()) << "finished inside the call";
    EXPECT_TRUE(AuthenticationController::Instance()->SignInStatus());
    StepFrames(2);
    EXPECT_TRUE(GamesService::SentLog().empty());
    EXPECT_TRUE(Shown(ui::SignOutButton));
}

TEST_F(SignInTest, SigningOutStoresTheFlagSignsOutOfTheServiceAndKeepsTheAttemptsState) {
    Start();
    SignInByMenu("Ada");
    Click(ui::SignOutButton);
    EXPECT_EQ(Prefs().GetInt(GameManager::SIGNIN), 2);
    EXPECT_FALSE(GamesClient::IsAuthenticated());
    EXPECT_TRUE(Shown(ui::SignInButton));
    EXPECT_FALSE(Shown(ui::SignOutButton));
    // SignInStatus() describes the last attempt and stays true after signing out. Code that needs
    // to know whether the player is signed in now has to ask GamesClient::IsAuthenticated(), which
    // is false here.
    EXPECT_TRUE(AuthenticationController::Instance()->SignInStatus()) << "kept from the last attempt";
    EXPECT_EQ(GamesService::SentLog().back(), "sign out");
}

TEST_F(SignInTest, AFailedSilentSignInAtMenuStartKeepsSignOutAndSaysNothing) {
    Prefs().SetInt(GameManager::SIGNIN, 1); // signed in before, but this device's service forgot it
    Start();
    // The menu chooses its button by the stored flag, not by the service's state, so Sign Out
    // shows before and after the failed attempt.
    EXPECT_TRUE(Shown(ui::SignOutButton));
    EXPECT_TRUE(Shown("LoadingOverlay")) << "the menu waits for its silent attempt";
    Pass(0.3);
    StepFrames(2);
    EXPECT_FALSE(AuthenticationController::Instance()->SignInStatus());
    EXPECT_TRUE(Shown(ui::SignOutButton));
    EXPECT_FALSE(Shown(ui::SignInButton));
    EXPECT_FALSE(Shown(ui::InformationOverlay));
    EXPECT_EQ(Prefs().GetInt(GameManager::SIGNIN), 1) << "a failed attempt keeps the flag";
}

TEST_F(SignInTest, AFailedInteractiveAttemptWithTheFlagSetKeepsSignOutAndShowsTheFailure) {
    Prefs().SetInt(GameManager::SIGNIN, 1);
    Start();
    // Waits until the menu's own silent attempt has failed, so the attempt that follows is the one
    // whose failure is shown.
    Pass(0.3);
    StepFrames(2);
    // With true the attempt may open the service's screen. The flag of GamesClient::Authenticate
    // runs the other way: there, true signs in without a screen.
    MainMenuSignIn::Instance()->PlayGamesSignIn(true);
    Pass(0.3);
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    SignInScreen::Showing()->Cancel();
    // Moves the clock by nothing but still delivers what is waiting, here the answer to Cancel.
    Pass(0.0);
    StepFrames(2);
    EXPECT_TRUE(Shown(ui::SignOutButton));
    EXPECT_FALSE(Shown(ui::SignInButton));
    // An ASSERT, since the text read next has a meaning just while the panel is shown.
    ASSERT_TRUE(Shown(ui::InformationOverlay));
    EXPECT_EQ(InformationPanel::Instance()->InfoText->text, "Sign In failed Please try again");
}

TEST_F(SignInTest, EveryAttemptEndsWhenTheServiceNeverAnswers) {
    Start();
    // Far longer than the test runs, so the attempt can end by its own time limit alone. It is set
    // after Start so that the start itself is not slowed.
    GamesService::Settings().latency = 1000.0;
    MainMenuSignIn::Instance()->PlayGamesSignIn(false);
    // The limit is 20 seconds: after 19 the attempt is still open and the overlay still up, and
    // one second more ends it as failed.
    Pass(19.0);
    EXPECT_TRUE(Shown("LoadingOverlay"));
    EXPECT_FALSE(AuthenticationController::Instance()->IsSigningIn());
    Pass(1.0);
    StepFrames(1);
    EXPECT_TRUE(AuthenticationController::Instance()->IsSigningIn());
    EXPECT_FALSE(AuthenticationController::Instance()->SignInStatus());
    StepFrames(150); // the overlay's 2-second way out
    EXPECT_FALSE(Shown("LoadingOverlay"));
    EXPECT_TRUE(Shown(ui::SignInButton));
}

TEST_F(SignInTest, AStaleSilentAttemptNeitherFailsNorUndoesTheSignInThatTookItsPlace) {
    // Signed in before, on a slow service: the menu's silent attempt is still waiting when the player
    // signs out and presses Sign In again.
    sdk::gameservice::ServiceStore& store = GamesService::Store();
    // The device remembers an account, so the silent attempt would succeed if its answer were
    // accepted. The player's sign-out must take precedence over that.
    store.RememberOnDevice(store.FindOrCreateAccount("Ada"));
    Prefs().SetInt(GameManager::SIGNIN, 1);
    GamesService::Settings().latency = 2.0;
    Start();
    ASSERT_TRUE(Shown("SignOutButton"));
    Click("SignOutButton");
    Click("SignInButton");
    Pass(2.0); // the silent attempt's answer and the sign-in screen come together
    StepFrames(2);
    // The old attempt was given up when the player signed out. If its result were credited to the
    // new attempt, the failure panel would cover the screen the player is about to use.
    EXPECT_FALSE(Shown("InformationOverlay")) << "the silent attempt's failure is not this attempt's";
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    SignInScreen::Showing()->SetName("Ada");
    SignInScreen::Showing()->Confirm();
    // The service needs its two seconds for the confirmed name as well.
    Pass(2.0);
    StepFrames(2);
    EXPECT_FALSE(Shown("InformationOverlay"));
    EXPECT_TRUE(Shown("SignOutButton"));
    EXPECT_FALSE(Shown("SignInButton"));
    EXPECT_TRUE(GamesClient::IsAuthenticated());
    EXPECT_EQ(Prefs().GetInt(GameManager::SIGNIN), 1);
}

TEST_F(SignInTest, SigningOutCancelsAnAttemptUnderWayAndItsAnswerSignsNobodyIn) {
    sdk::gameservice::ServiceStore& store = GamesService::Store();
    store.RememberOnDevice(store.FindOrCreateAccount("Ada"));
    GamesService::Settings().latency = 2.0;
    Start();
    // Starts the client without any attempt from the menu: the flag is not set, so the one below
    // is the single attempt under way.
    StandInService::StartClient();
    bool answered = false;
    // Begins as true, so the false expected below must come from the callback.
    bool success = true;
    GamesClient::Authenticate(true, [&](bool ok) {
        answered = true;
        success = ok;
    });
    // The service has answered; the answer waits for the next frame to reach the game.
    engine::Clock::Advance(2.0 + 1e-6);
    GamesService::WaitIdle();
    GamesClient::SignOut();
    // Delivers the waiting answer. The callback still runs, so its caller is not left hanging, but
    // it is told that the attempt failed.
    Pass(0.0);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(success);
    EXPECT_FALSE(GamesClient::IsAuthenticated()) << "a sign-out is not undone by an answer still on its way";
}

TEST_F(SignInTest, TwoPressesOfSignInAFrameApartMakeOneAttemptAndOneScreen) {
    Start();
    Click("SignInButton"); // Click runs one frame
    Click("SignInButton");
    Pass(0.3);
    // Counts the requests sent to the service: the second press must not start another while the
    // first is open.
    EXPECT_EQ(std::count(GamesService::SentLog().begin(), GamesService::SentLog().end(),
                         "authenticate interactive"),
              1);
    int screens = 0;
    for (const auto& root : engine.Scenes().Persistent().Roots()) {
        // Counts live screens among the persistent roots, because Showing() names one screen and
        // could not reveal a second beneath it.
        screens += root->name == SignInScreen::ObjectName && !root->IsDestroyed() ? 1 : 0;
    }
    EXPECT_EQ(screens, 1);
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    SignInScreen::Showing()->SetName("Ada");
    SignInScreen::Showing()->Confirm();
    Pass(0.3);
    StepFrames(2);
    EXPECT_EQ(SignInScreen::Showing(), nullptr) << "no second screen left over the menu";
    EXPECT_TRUE(Shown("SignOutButton"));
    // Once the attempt is over, Sign In works again.
    Click("SignOutButton");
    Click("SignInButton");
    Pass(0.3);
    EXPECT_NE(SignInScreen::Showing(), nullptr);
}

TEST_F(SignInTest, TheRequestPanelAsksASignedOutPlayerAndNothingIsSent) {
    Start();
    Click("AchievementsButton");
    ASSERT_TRUE(Shown("SignInConfirmationPanel"));
    EXPECT_EQ(
        MainMenuSignIn::Instance()->SignInConfirmationText->text,
        "you must sign in to play games in order to view Achievements Please sign in by clicking the button "
        "below");
    Click("SignInConfirmationClose");
    Click("LeaderboardButton");
    ASSERT_TRUE(Shown("SignInConfirmationPanel"));
    EXPECT_EQ(
        MainMenuSignIn::Instance()->SignInConfirmationText->text,
        "you must sign in to play games in order to view leaderboard Please sign in by clicking the button "
        "below");
    // A number other than 0 falls to the achievements text, as 5 shows. The call with 0 afterwards
    // proves that the panel changes its text each time and does not keep the last one.
    MainMenuSignIn::Instance()->ShowSignInConfirmationPanel(5);
    EXPECT_EQ(MainMenuSignIn::Instance()->SignInConfirmationText->text, MainMenuSignIn::ACHIEVEMENTSTEXT);
    MainMenuSignIn::Instance()->ShowSignInConfirmationPanel(0);
    EXPECT_EQ(MainMenuSignIn::Instance()->SignInConfirmationText->text, MainMenuSignIn::LEADERBOARDTEXT);
    // Neither button may contact the service while signed out, and with the flag unset the menu
    // made no silent attempt either.
    EXPECT_TRUE(GamesService::SentLog().empty());

    // The panel's own button signs in and hides the panel.
    Click("SignInConfirmationButton");
    EXPECT_FALSE(Shown("SignInConfirmationPanel"));
    EXPECT_EQ(GamesService::SentLog().back(), "authenticate interactive");
}

TEST_F(SignInTest, TheRequestPanelIsAnsweredFromTheKeyboard) {
    Start();
    StepFrames(130); // the loading overlay is gone
    Click("LeaderboardButton");
    ASSERT_TRUE(Shown("SignInConfirmationPanel"));
    StepFrames(150); // the loading overlay the button showed has gone again
    auto* focus = Control("Canvas")->GetComponent<engine::KeyFocus>();
    ASSERT_NE(focus, nullptr);
    std::vector<std::string> seen;
    // Four presses are enough to pass both buttons with room for other stops. The names are
    // gathered first and looked up afterwards, so the test does not fix the order in which Tab
    // visits them.
    for (int i = 0; i < 4; ++i) {
        TapKey(engine::Key::Tab);
        seen.push_back(focus->Focused() != nullptr ? focus->Focused()->name : "none");
    }
    for (const char* name : {"SignInConfirmationButton", "SignInConfirmationClose"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end())
            << name << " is out of the keys' reach: " << ::testing::PrintToString(seen);
    }
    // Moves on until the sign-in button has the focus. It gives up after four presses or when
    // nothing is focused, so a lost button leads to failed checks below and not to an endless
    // loop.
    for (int i = 0;
         i < 4 && focus->Focused() != nullptr && focus->Focused()->name != "SignInConfirmationButton"; ++i) {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Enter, 2);
    EXPECT_FALSE(Shown("SignInConfirmationPanel"));
    EXPECT_EQ(GamesService::SentLog().back(), "authenticate interactive");
}

TEST_F(SignInTest, SignedInTheButtonsOpenTheServicesScreens) {
    Start();
    SignInByMenu("Ada");
    StepFrames(130); // the loading overlay is gone
    Click("AchievementsButton");
    // The request is logged within the click's one frame, but the screen is checked after a wait
    // because it opens when the service answers.
    EXPECT_EQ(GamesService::SentLog().back(), "show achievements");
    EXPECT_FALSE(Shown("SignInConfirmationPanel"));
    Pass(0.3);
    // Checks for the object itself, not for visibility, so a hidden sign-in screen left behind
    // would fail too.
    EXPECT_TRUE(Control(sdk::gameservice::SignInScreen::ObjectName) == nullptr);
    EXPECT_TRUE(Shown("GameServiceAchievements"));
}

TEST_F(SignInTest, TheReplayAtCreationReportsStoredAchievementsInOrderThenTheHighScore) {
    // The device's account on the service, the flag set, achievements earned signed out, a high score.
    sdk::gameservice::ServiceStore& store = GamesService::Store();
    store.RememberOnDevice(store.FindOrCreateAccount("Ada"));
    Prefs().SetInt(GameManager::SIGNIN, 1);
    // Stored in a different order from the one expected below, which shows that the reports follow
    // ReplayList and not the order of earning.
    for (const char* id : {GPGSIds::achievement_zero_hero, GPGSIds::achievement_this_is_too_easy,
                           GPGSIds::achievement_100000_club, GPGSIds::achievement_a_registered_box_catcher}) {
        Prefs().SetInt(id, 1);
    }
    Prefs().SetString(GameManager::HIGHSCORE, "12000");
    Start();
    Pass(0.3);
    StepFrames(2);
    EXPECT_TRUE(GamesClient::IsAuthenticated()) << "the achievements manager found a started client";
    // Two rounds: the replay sends the four stored achievements and the high score, then the
    // menu's sign-in sends its own achievement and the score again. The log keeps the repeats.
    EXPECT_EQ(Reports(), (std::vector<std::string>{Progress(GPGSIds::achievement_100000_club),
                                                   Progress(GPGSIds::achievement_a_registered_box_catcher),
                                                   Progress(GPGSIds::achievement_this_is_too_easy),
                                                   Progress(GPGSIds::achievement_zero_hero), Score(12000),
                                                   // then the menu's own silent sign-in succeeds too
                                                   Progress(GPGSIds::achievement_a_registered_box_catcher),
                                                   Score(12000)}));
    Pass(0.3);
    // Five achievement reports but four unlocked, because the one for registering was sent twice
    // and counts once.
    EXPECT_EQ(GamesService::Summarize(GPGSIds::leaderboard_endless).unlocked, 4);
    EXPECT_EQ(GamesService::Summarize(GPGSIds::leaderboard_endless).best, 12000);
}

TEST_F(SignInTest, WithoutAStoredHighScoreTheReplaySendsNoScore) {
    sdk::gameservice::ServiceStore& store = GamesService::Store();
    store.RememberOnDevice(store.FindOrCreateAccount("Ada"));
    Prefs().SetInt(GameManager::SIGNIN, 1);
    // One stored achievement and no high score. A missing score must be left out of the reports,
    // not sent as 0.
    Prefs().SetInt(GPGSIds::achievement_box_catch_king, 1);
    Start();
    Pass(0.3);
    StepFrames(2);
    EXPECT_EQ(Reports(), (std::vector<std::string>{Progress(GPGSIds::achievement_box_catch_king),
                                                   Progress(GPGSIds::achievement_a_registered_box_catcher)}))
        << "the replay, then the menu's silent sign-in; no score anywhere";
}

TEST_F(SignInTest, AnAchievementEarnedSignedOutIsKeptAndReplayedAfterTheNextSignIn) {
    Start();
    SignInByMenu("Ada");
    Click(ui::SignOutButton);
    GamesService::ClearSentLog();
    // Granted between two sign-ins: it is stored at once, and the log is the place to see that it
    // was not sent.
    AchievementsManager::Instance()->GrantAchievement(GPGSIds::achievement_zero_hero);
    EXPECT_TRUE(Prefs().HasKey(GPGSIds::achievement_zero_hero)) << "always stored";
    EXPECT_TRUE(Reports().empty()) << "nothing is sent signed out";

    StepFrames(130);
    SignInByMenu("Ada");
    // The achievement earned signed out is still missing here. Sending stored ones is the job of
    // the achievements manager when it is created, which the restart below brings about.
    EXPECT_EQ(Reports(), (std::vector<std::string>{Progress(GPGSIds::achievement_a_registered_box_catcher)}))
        << "signing in grants only its own achievement";
    Restart(); // the next creation of the achievements manager, signed in
    Pass(0.3);
    StepFrames(2);
    const std::vector<std::string> replay = Reports();
    // The registration achievement comes first in the replay because ReplayList has it before
    // zero_hero, and it comes once more from the menu's sign-in.
    ASSERT_EQ(replay.size(), 3u) << "the replay of two, then the menu's silent sign-in";
    EXPECT_EQ(replay[0], Progress(GPGSIds::achievement_a_registered_box_catcher));
    EXPECT_EQ(replay[1], Progress(GPGSIds::achievement_zero_hero));
    Pass(0.3);
    EXPECT_EQ(GamesService::Summarize(GPGSIds::leaderboard_endless).unlocked, 2);
}

TEST(GPGSIdsTest, EveryIdentifierIsRegisteredWithTheService) {
    const auto games = sdk::gameservice::Registration::Load("sdk/games_registration.xml");
    for (const char* id : AchievementsManager::ReplayList) {
        EXPECT_NE(games.FindAchievement(id), nullptr) << id;
    }
    // Each listed identifier was found above, and the list has no duplicates, so equal sizes mean
    // that the service knows no further achievement the game would not replay.
    EXPECT_EQ(games.achievements.size(), AchievementsManager::ReplayList.size());
    EXPECT_NE(games.FindLeaderboard(GPGSIds::leaderboard_endless), nullptr);
    for (const auto& a : games.achievements) {
        EXPECT_FALSE(a.name.empty() || a.description.empty() || a.icon.empty()) << a.id;
    }
}

struct LeaderboardReadCase {
    const char* name;
    // An empty optional means that no key is stored, which is not the same as a score of 0. The
    // same holds for remote, where it means that the player has no entry.
    std::optional<std::string> local; // stored before the level starts
    std::optional<int64_t> remote;    // the player's best on the service
    // Text, because the high score is kept in the preferences as a string.
    std::string after;
};

TEST_F(SignInTest, TheLeaderboardReadAtLevelStartKeepsTheLargerOfTheTwoScores) {
    const std::vector<LeaderboardReadCase> cases = {
        {"no local score", std::nullopt, 3000, "3000"}, // first: the key cannot be removed again
        {"a best made offline stays", "5000", 3000, "5000"},
        {"a higher remote best is taken", "1000", 3000, "3000"},
        {"no remote score", "800", std::nullopt, "800"},
    };
    Start();
    for (const LeaderboardReadCase& c : cases) {
        // The player's own service: one account, on this device, with its best (or none).
        GamesService::Start(sdk::gameservice::ServiceStore::OpenInMemory(),
                            sdk::gameservice::Registration::Load("sdk/games_registration.xml"),
                            sdk::test::Answering());
        StandInService::StartClient();
        sdk::gameservice::ServiceStore& store = GamesService::Store();
        const int64_t me = store.FindOrCreateAccount("Ada");
        store.RememberOnDevice(me);
        if (c.remote) {
            // Written straight into the service's store, so this score does not pass through the
            // client or appear in the log.
            store.SubmitScore(GPGSIds::leaderboard_endless, me, *c.remote);
        }
        GamesClient::Authenticate(true, nullptr);
        Pass(0.3);
        ASSERT_TRUE(GamesClient::IsAuthenticated()) << c.name;
        if (c.local) {
            Prefs().SetString(GameManager::HIGHSCORE, *c.local);
        }
        // Checks the starting point, and so enforces the order of the table: the case without a
        // local score fails here if it is moved behind one that stores the key.
        ASSERT_EQ(Prefs().HasKey(GameManager::HIGHSCORE), c.local.has_value()) << c.name;
        OpenScene([](engine::Scene& scene) { AddScoreDisplay(scene); }, std::string("Level ") + c.name);
        // Read before time passes: opening the level has sent the request, and the answer is still
        // to come.
        EXPECT_EQ(GamesService::SentLog().back(),
                  std::string("load ") + GPGSIds::leaderboard_endless + " player 1");
        Pass(0.3);
        // After the answer the larger score is stored: 5000 against 3000 stays 5000, 1000 against
        // 3000 becomes 3000, and 800 with no remote score stays 800.
        EXPECT_EQ(Prefs().GetString(GameManager::HIGHSCORE), c.after) << c.name;
    }
}

} // namespace
} // namespace game::test
