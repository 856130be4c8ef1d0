// The stand-in games service: its store, the client's calls with their latency, failures and
// timeout, the main-thread delivery of every answer, and the service's own screens.

#include "../engine/EngineTestFixture.hpp"
#include "StandInService.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/MainThreadQueue.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "sdk/gameservice/AchievementsScreen.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"
#include "sdk/gameservice/PlayerName.hpp"
#include "sdk/gameservice/ServiceStore.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sdk::test {
namespace {

using gameservice::GamesClient;
using gameservice::GamesService;
using gameservice::PlayerName;
using gameservice::ServiceStore;
using gameservice::SignInScreen;

// The client's reports succeed for these two identifiers and fail for unknown ones. The store
// makes no such check and takes an arbitrary identifier, which the store tests make use of.
constexpr const char* Registered = "CgkI_cratefall_a_registered_box_catcher";
constexpr const char* Board = "CgkI_cratefall_leaderboard_endless";

// The characters of well-formed UTF-8 text.
std::vector<char32_t> CodePoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length: 0xE5 is below 0xF0, so the character takes 3
        // bytes. A stray continuation byte such as 0x80 would be counted as a lead of 2, which is
        // why the text has to be well-formed.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead: mask 0x1F for 2 bytes, 0x0F for 3
        // and 0x07 for 4.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            // Each continuation byte adds six bits. For C3 BC the lead gives 3, and 3 << 6 | 0x3C
            // is 0xFC, the letter ü.
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

// ---- The store ---------------------------------------------------------------------------------

TEST(ServiceStoreTest, AccountsAreFoundByTheirExactNameAndHostileNamesAreOnlyData) {
    const auto store = ServiceStore::OpenInMemory();
    // Pasted into a statement as text, this name would close the string and drop the table. It has
    // to come back from AccountName unchanged instead.
    const std::string hostile = "x'); DROP TABLE accounts;--";
    const int64_t a = store->FindOrCreateAccount("Ada");
    const int64_t h = store->FindOrCreateAccount(hostile);
    EXPECT_EQ(store->FindOrCreateAccount("Ada"), a);
    EXPECT_NE(a, h);
    EXPECT_EQ(store->AccountName(h), hostile);
    // Three calls were made but there are two rows, because the second call for Ada found the
    // first one's account.
    ASSERT_EQ(store->Accounts().size(), 2u) << "the table is still there, with both rows";
    // As query text this identifier would be a condition that is true for every row. It is
    // unlocked for the other account, so anything listed for Ada would have leaked through the
    // quote.
    EXPECT_TRUE(store->Unlock(h, "a' OR '1'='1", "2026-06-15T12:00:00"));
    EXPECT_TRUE(store->UnlockedBy(a).empty()) << "a quote in an identifier selects nothing extra";
}

TEST(ServiceStoreTest, AnUnlockKeepsItsFirstTimeAndAScoreOnlyEverRises) {
    const auto store = ServiceStore::OpenInMemory();
    const int64_t a = store->FindOrCreateAccount("Ada");
    EXPECT_TRUE(store->Unlock(a, Registered, "2026-06-15T12:00:00"));
    // The second unlock returns false, and the check below shows that its later time did not
    // replace the first.
    EXPECT_FALSE(store->Unlock(a, Registered, "2026-07-01T09:00:00"));
    ASSERT_EQ(store->UnlockedBy(a).size(), 1u);
    EXPECT_EQ(store->UnlockedBy(a)[0].when, "2026-06-15T12:00:00");

    // The result tells whether the stored best changed: 500 is the first score, 300 is lower, an
    // equal 500 is no improvement, and 800 beats it.
    EXPECT_TRUE(store->SubmitScore(Board, a, 500));
    EXPECT_FALSE(store->SubmitScore(Board, a, 300));
    EXPECT_FALSE(store->SubmitScore(Board, a, 500));
    EXPECT_TRUE(store->SubmitScore(Board, a, 800));
    EXPECT_EQ(store->EntryOf(Board, a)->score, 800);
}

TEST(ServiceStoreTest, RanksShareTiesAndThePlayerHasARankOutsideTheTop) {
    const auto store = ServiceStore::OpenInMemory();
    const std::vector<std::pair<std::string, int64_t>> players = {
        {"A", 900}, {"B", 700}, {"C", 700}, {"D", 500}, {"E", 100}};
    for (const auto& [name, score] : players) {
        store->SubmitScore(Board, store->FindOrCreateAccount(name), score);
    }
    // A limit of 3 cuts the list after the tie, so D and E are not in it. E's place has to come
    // from EntryOf.
    const auto top = store->TopScores(Board, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "A");
    EXPECT_EQ(top[1].rank, 2);
    EXPECT_EQ(top[2].rank, 2) << "equal scores share a rank";
    EXPECT_EQ(top[1].name, "B") << "the earlier account first";
    const auto e = store->EntryOf(Board, store->FindOrCreateAccount("E"));
    ASSERT_TRUE(e);
    // A rank is one more than the number of higher scores. Four scores are above E's 100, so the
    // tie at 700 uses up two places and E is 5th, not 4th.
    EXPECT_EQ(e->rank, 5);
    // E has a score, but on another board, so there is no entry here.
    EXPECT_FALSE(store->EntryOf("other board", store->FindOrCreateAccount("E")));
}

TEST(ServiceStoreTest, TheDeviceRemembersOneAccountUntilSignOut) {
    const auto store = ServiceStore::OpenInMemory();
    EXPECT_FALSE(store->DeviceAccount());
    const int64_t a = store->FindOrCreateAccount("Ada");
    const int64_t b = store->FindOrCreateAccount("Bo");
    store->RememberOnDevice(a);
    // The second call replaces the first account; the device does not keep a list.
    store->RememberOnDevice(b);
    EXPECT_EQ(store->DeviceAccount(), b);
    store->ForgetDevice();
    EXPECT_FALSE(store->DeviceAccount());
}

// ---- Player names --------------------------------------------------------------------------------

struct NameCase {
    std::string typed;
    std::string stored;
};

class PlayerNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlayerNameTest, TypedNamesAreStoredClean) {
    EXPECT_EQ(PlayerName::Clean(GetParam().typed), GetParam().stored);
}

// Control characters are removed and not turned into blanks, so B, line break, C gives BC, while
// runs of real blanks shrink to one. The cut to 16 characters comes before the last trim: in
// "abcdefghijklmno pq" the 16th character is the blank, which then goes too and leaves 15. Some
// literals are split in two because a hex escape would otherwise swallow a following letter such
// as B or e.
INSTANTIATE_TEST_SUITE_P(
    Names, PlayerNameTest,
    ::testing::Values(NameCase{"Ada", "Ada"}, NameCase{"   Ada  ", "Ada"},
                      NameCase{"Crate   Queen", "Crate Queen"},
                      NameCase{"A\x01"
                               "B\nC\tD\x7f",
                               "ABCD"},
                      NameCase{"\x1b[31mRed", "[31mRed"},
                      NameCase{"Bob\xe2\x80\xae"
                               "evil",
                               "Bobevil"},                            // right-to-left override
                      NameCase{"Zero\xe2\x80\x8bWidth", "ZeroWidth"}, // zero-width space
                      NameCase{"\xc2\x85Next", "Next"},               // a C1 control
                      NameCase{"\xff\xfe"
                               "OK\xc3",
                               "OK"}, // malformed UTF-8
                      NameCase{"\xc0\xaf"
                               "slash",
                               "slash"}, // an overlong form
                      NameCase{"J\xc3\xbcrgen M\xc3\xbcller", "J\xc3\xbcrgen M\xc3\xbcller"},
                      NameCase{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
                      NameCase{"abcdefghijklmno pq", "abcdefghijklmno"}, // never ends in a blank
                      NameCase{" \t\r\n", ""}, NameCase{"", ""}));

TEST(PlayerNameLengthTest, CountsCharactersAndDropsTheLastWhole) {
    // The text has 7 bytes but 6 characters, since ü takes two bytes.
    EXPECT_EQ(PlayerName::Length("J\xc3\xbcrgen"), 6u);
    // Both bytes of the ü must go; dropping one byte would leave malformed UTF-8 behind.
    EXPECT_EQ(PlayerName::DropLast("ab\xc3\xbc"), "ab");
    EXPECT_EQ(PlayerName::DropLast(""), "");
}

// ---- The client over the service -----------------------------------------------------------------

class GameServiceTest : public engine::test::EngineTestFixture {
protected:
    // Most tests share one rhythm: a client call is given a callback, Pass moves the engine on by
    // 0.3 s to match the value given here, and the callback has then run. The service member is
    // built before this body runs, so the client starts against a service that is already set up.
    GameServiceTest() : service(Answering(0.3)) { StandInService::StartClient(); }

    std::optional<bool> Authenticate(bool silent) {
        auto result = std::make_shared<std::optional<bool>>();
        GamesClient::Authenticate(silent, [result](bool ok) { *result = ok; });
        answers.push_back(result);
        return *result;
    }

    /// A whole interactive sign-in as a player makes it: the screen, a name, the confirm button.
    bool SignInAs(const std::string& name) {
        bool done = false;
        bool ok = false;
        GamesClient::Authenticate(false, [&](bool success) {
            done = true;
            ok = success;
        });
        // An interactive sign-in needs two waits. The first brings up the screen, the second,
        // after Confirm, brings the answer to the callback.
        StandInService::Pass(engine, 0.3);
        SignInScreen* screen = SignInScreen::Showing();
        EXPECT_NE(screen, nullptr);
        // EXPECT_NE records the failure but goes on, and the ASSERT macros cannot be used in a
        // function that returns a value, so the null screen needs its own way out.
        if (screen == nullptr) {
            return false;
        }
        screen->SetName(name);
        screen->Confirm();
        StandInService::Pass(engine, 0.3);
        EXPECT_TRUE(done);
        return ok;
    }

    /// The program started again on the same device: the client forgets its player.
    void Restart() {
        // Only the client is reset. The service member lives on with its store, so an account
        // remembered on the device is still there for the next silent attempt.
        GamesClient::Reset();
        StandInService::StartClient();
    }

    StandInService service;
    std::vector<std::shared_ptr<std::optional<bool>>> answers;
};

TEST_F(GameServiceTest, SilentSignInWorksOnlyForTheDevicesAccountUntilItSignsOut) {
    std::optional<bool> fresh;
    GamesClient::Authenticate(true, [&](bool ok) { fresh = ok; });
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(fresh, false) << "nobody ever signed in on this device";
    EXPECT_FALSE(SignInScreen::Showing()) << "a silent attempt shows nothing";

    // This sign-in is what makes the device remember Ada; the silent attempt after the restart
    // depends on it.
    ASSERT_TRUE(SignInAs("Ada"));
    EXPECT_TRUE(GamesClient::IsAuthenticated());
    EXPECT_EQ(GamesClient::PlayerName(), "Ada");

    Restart();
    std::optional<bool> again;
    GamesClient::Authenticate(true, [&](bool ok) { again = ok; });
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(again, true);
    EXPECT_EQ(GamesClient::PlayerName(), "Ada");

    GamesClient::SignOut();
    EXPECT_FALSE(GamesClient::IsAuthenticated());
    // IsAuthenticated is false as soon as SignOut returns, but the device's account can only be
    // checked with a new silent attempt. Outstanding work is settled before the client is reset
    // for that.
    StandInService::Settle(engine);
    Restart();
    std::optional<bool> afterSignOut;
    GamesClient::Authenticate(true, [&](bool ok) { afterSignOut = ok; });
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(afterSignOut, false);
}

TEST_F(GameServiceTest, AnswersComeAfterTheLatencyOnTheMainThreadDuringAFrame) {
    ASSERT_TRUE(SignInAs("Ada"));
    Restart();
    // Raised only now, because SignInAs waits 0.3 s for each step and would find no screen with a
    // latency of one second.
    GamesService::Settings().latency = 1.0;
    std::optional<std::thread::id> answeredOn;
    GamesClient::Authenticate(true, [&](bool) { answeredOn = std::this_thread::get_id(); });
    StandInService::Pass(engine, 0.9);
    EXPECT_FALSE(answeredOn) << "not before the latency";
    // The clock is moved without a frame, which completes the 1.0 s. WaitIdle then lets the
    // service's thread finish, so the answer is sure to be queued, and only Step runs it. Using
    // Pass here would hide the moment between queueing and delivery.
    engine::Clock::Advance(0.1);
    GamesService::WaitIdle();
    EXPECT_FALSE(answeredOn) << "the service's thread only queues the answer";
    EXPECT_EQ(engine::MainThreadQueue::Pending(), 1u);
    engine.Step();
    ASSERT_TRUE(answeredOn);
    EXPECT_EQ(*answeredOn, std::this_thread::get_id());
}

TEST_F(GameServiceTest, AFailingServiceFailsEveryCallAndStoresNothing) {
    ASSERT_TRUE(SignInAs("Ada"));
    // Failures are switched on after the sign-in, which has to succeed for the reports to have a
    // player.
    GamesService::Settings().fail = 1.0;
    std::optional<bool> progress;
    std::optional<bool> score;
    GamesClient::ReportProgress(Registered, 100.0, [&](bool ok) { progress = ok; });
    GamesClient::ReportScore(1234, Board, [&](bool ok) { score = ok; });
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(progress, false);
    EXPECT_EQ(score, false);
    // Switched off again before the store is summarized, so that the empty result cannot be put
    // down to the failure setting.
    GamesService::Settings().fail = 0.0;
    EXPECT_EQ(GamesService::Summarize(Board).unlocked, 0);
    EXPECT_FALSE(GamesService::Summarize(Board).best);

    Restart();
    GamesService::Settings().fail = 1.0;
    std::optional<bool> silent;
    // The device still remembers Ada, so this attempt would succeed with a working service. The
    // false comes from the failure alone.
    GamesClient::Authenticate(true, [&](bool ok) { silent = ok; });
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(silent, false);
}

TEST_F(GameServiceTest, ReportsReachTheServiceOnlyWhileSignedInAndOnlyForRegisteredIdentifiers) {
    std::vector<bool> results;
    const auto record = [&](bool ok) { results.push_back(ok); };
    GamesClient::ReportProgress(Registered, 100.0, record); // nobody signed in
    // The signed-out report gets its answer before anybody signs in, which makes it the first
    // entry in results.
    StandInService::Pass(engine, 0.3);
    ASSERT_TRUE(SignInAs("Ada"));
    GamesClient::ReportProgress("not registered", 100.0, record);
    GamesClient::ReportScore(10, "no such board", record);
    GamesClient::ReportProgress(Registered, 100.0, record);
    GamesClient::ReportScore(4200, Board, record);
    GamesClient::ReportScore(900, Board, record);
    StandInService::Pass(engine, 0.3);
    // The answers stand in the order of the calls: signed out, unknown achievement, unknown board,
    // then three accepted reports. The 900 is answered with true although it is below 4200,
    // because the result tells that the report was taken, not that the best score rose.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, true, true, true}));
    const GamesService::PlayerSummary summary = GamesService::Summarize(Board);
    EXPECT_EQ(summary.name, "Ada");
    EXPECT_EQ(summary.unlocked, 1);
    EXPECT_EQ(summary.best, 4200) << "the best is kept";
    // FindOrCreateAccount finds the row made by the sign-in. The expected time is a fixed text, so
    // the service must not take its time from the real clock in this test.
    EXPECT_EQ(GamesService::Store().UnlockedBy(GamesService::Store().FindOrCreateAccount("Ada"))[0].when,
              "2026-06-15T12:00:00");
}

TEST_F(GameServiceTest, AServiceThatNeverAnswersFailsTheAttemptAtTheTimeoutOnce) {
    ASSERT_TRUE(SignInAs("Ada"));
    Restart();
    GamesService::Settings().latency = 60.0; // far longer than the 20 s the client waits
    // A counter is kept beside the result, since a second answer would merely overwrite the
    // optional and go unnoticed.
    int calls = 0;
    std::optional<bool> result;
    GamesClient::Authenticate(true, [&](bool ok) {
        ++calls;
        result = ok;
    });
    // 19.9 s and another 0.1 s reach the 20 s limit exactly. The further 45 s bring the total to
    // 65 s, past the service's 60 s latency, so the late answer does arrive and has to be dropped.
    StandInService::Pass(engine, 19.9);
    EXPECT_EQ(calls, 0);
    StandInService::Pass(engine, 0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, false);
    StandInService::Pass(engine, 45.0); // the late answer comes
    EXPECT_EQ(calls, 1) << "one answer per attempt";
    EXPECT_FALSE(GamesClient::IsAuthenticated()) << "a late success does not sign in behind the game's back";
}

TEST_F(GameServiceTest, TheTimeoutWaitsForTheServiceNotForThePlayerOnTheScreen) {
    std::optional<bool> result;
    GamesClient::Authenticate(false, [&](bool ok) { result = ok; });
    StandInService::Pass(engine, 0.3);
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    // 60 s is three times the limit. With the screen open the client is waiting for the player, so
    // the limit does not run.
    StandInService::Pass(engine, 60.0); // the player thinks about a name
    EXPECT_FALSE(result);
    GamesService::Settings().latency = 30.0; // and then the service is slow
    // No name is set here, and an empty one is not confirmed, so the screen must open with a name
    // already in it.
    SignInScreen::Showing()->Confirm();
    // The wait for the service starts anew at Confirm: after 20 s the limit is reached, 10 s
    // before the answer would come.
    StandInService::Pass(engine, 20.0);
    EXPECT_EQ(result, false);
}

TEST_F(GameServiceTest, CancellingTheScreenByButtonOrEscapeFailsTheAttempt) {
    // Both rounds use the same engine and client, so the first must leave no screen and no open
    // attempt behind for the second to start cleanly.
    for (const bool byEscape : {false, true}) {
        std::optional<bool> result;
        GamesClient::Authenticate(false, [&](bool ok) { result = ok; });
        StandInService::Pass(engine, 0.3);
        SignInScreen* screen = SignInScreen::Showing();
        ASSERT_NE(screen, nullptr);
        if (byEscape) {
            // The key is held over one whole frame and let go afterwards, so that the second press
            // of a later test step is not taken for the same one.
            engine.GetInput().KeyDown(engine::Key::Escape);
            engine.Step();
            engine.GetInput().KeyUp(engine::Key::Escape);
        } else {
            engine::GameObject* cancel = screen->Object().FindInSubtree(SignInScreen::CancelButtonName);
            ASSERT_NE(cancel, nullptr);
            engine.GetInput().ClickControl(*cancel);
            engine.Step();
        }
        StandInService::Settle(engine);
        EXPECT_EQ(result, false) << byEscape;
        EXPECT_EQ(SignInScreen::Showing(), nullptr) << byEscape;
        EXPECT_FALSE(engine.Audio().Paused()) << "the sound goes on once the screen is gone";
    }
}

TEST_F(GameServiceTest, TypedControlCharactersAndOverlongNamesNeverReachTheService) {
    std::optional<bool> result;
    GamesClient::Authenticate(false, [&](bool ok) { result = ok; });
    StandInService::Pass(engine, 0.3);
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    EXPECT_TRUE(engine.Audio().Paused()) << "the service's screen covers the game";
    // The name the screen opened with is cleared first, so that the result consists of typed
    // letters only.
    SignInScreen::Showing()->SetName("");
    // The text carries a bell, an escape, a line break and a right-to-left override. None of them
    // may land in the name, and the line break must not confirm the screen either. What is left is
    // cut at 16 characters: "Eve" has 3 and "LongerThanSix" has 13.
    engine.GetInput().TypeText("Eve\x07\x1b\r\n\xe2\x80\xaeLongerThanSixteenLetters");
    engine.Step();
    EXPECT_EQ(SignInScreen::Showing()->Name(), "EveLongerThanSix");
    SignInScreen::Showing()->Confirm();
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(result, true);
    EXPECT_EQ(GamesService::Summarize(Board).name, "EveLongerThanSix");
}

TEST_F(GameServiceTest, EveryStoredPlayerIsOfferedOnAChipThatFitsTheNameAndReadsInTheGamesFont) {
    // The list covers the hard cases: sixteen W for width, a full 16 characters with a blank
    // inside, letters the font draws although they are not ASCII, and scripts it has to have
    // spelled out. Nine names also force a second page.
    const std::vector<std::string> names = {"Ada",
                                            "WWWWWWWWWWWWWWWW",
                                            "\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e" /* 山田太郎 */,
                                            "Grace",
                                            "Linus",
                                            "Zo\xc3\xab",
                                            "Bartholomew Maxi",
                                            "Kim \xea\xb9\x80" /* 김 */,
                                            "Nine"};
    // The screen is opened directly with its list, without the client or the service, so no
    // latency has to pass before the chips can be read.
    SignInScreen& screen = SignInScreen::Open(names, "", nullptr);
    engine::TextMetrics& metrics = engine.Metrics();
    std::vector<std::string> picked;
    std::vector<std::string> captions;
    engine::GameObject* next = screen.Object().FindInSubtree(SignInScreen::NextPageName);
    ASSERT_NE(next, nullptr) << "more names than one page holds";
    for (int page = 0; page < 2; ++page) {
        std::vector<engine::GameObject*> chips;
        // The walk is a std::function because it calls itself by name. It gathers only chips that
        // are active in the hierarchy, which are the ones a player can click on this page.
        const std::function<void(engine::GameObject&)> visit = [&](engine::GameObject& o) {
            if (o.name == SignInScreen::ChoiceButtonName && o.ActiveInHierarchy()) {
                chips.push_back(&o);
            }
            for (const engine::Transform* child : o.GetTransform().Children()) {
                visit(child->Object());
            }
        };
        visit(screen.Object());
        for (engine::GameObject* chip : chips) {
            const engine::Label* caption = chip->GetComponentInChildren<engine::Label>();
            ASSERT_NE(caption, nullptr);
            captions.push_back(caption->text);
            // The width is measured on the caption as drawn, in its own font size, since a
            // spelled-out name can be longer than the stored one.
            EXPECT_LE(metrics.Width(caption->text, caption->fontSize),
                      chip->GetComponent<engine::UiElement>()->size.x)
                << caption->text << " runs past its chip";
            for (const char32_t c : CodePoints(caption->text)) {
                EXPECT_TRUE(metrics.Draws(c)) << caption->text << " would show a box";
            }
            engine.GetInput().ClickControl(*chip);
            engine.Step();
            // The caption and the picked name are kept apart: a chip may show "shan tian tai
            // lang", but clicking it must put the stored original into the name field.
            picked.push_back(screen.Name());
        }
        engine.GetInput().ClickControl(*next);
        engine.Step();
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::sort(picked.begin(), picked.end());
    // Both lists are sorted, so the order of the chips does not matter, while a missing name or
    // one offered twice makes them differ.
    EXPECT_EQ(picked, sorted) << "each name on one chip, all of them within reach";
    EXPECT_NE(std::find(captions.begin(), captions.end(), "shan tian tai lang"), captions.end())
        << "the letters the font lacks are spelled out";
    EXPECT_NE(std::find(captions.begin(), captions.end(), "Zo\xc3\xab"), captions.end())
        << "a name the font draws is shown as it is";
}

// A quick typist presses Backspace more than once between two frames: every press takes a letter.
TEST_F(GameServiceTest, EveryBackspacePressedWithinOneFrameTakesALetter) {
    GamesClient::Authenticate(false, [](bool) {});
    StandInService::Pass(engine, 0.3);
    ASSERT_NE(SignInScreen::Showing(), nullptr);
    SignInScreen::Showing()->SetName("Player 1");
    for (int i = 0; i < 3; ++i) {
        // All three presses and releases happen before the frame, and the key is up again when
        // Step runs. Looking at the held state would take no letter, so each press must be
        // counted: "Player 1" loses "1", the blank and "r".
        engine.GetInput().KeyDown(engine::Key::Backspace);
        engine.GetInput().KeyUp(engine::Key::Backspace);
    }
    engine.Step();
    EXPECT_EQ(SignInScreen::Showing()->Name(), "Playe");
}

TEST_F(GameServiceTest, AnEmptyNameIsNotConfirmed) {
    std::optional<bool> result;
    GamesClient::Authenticate(false, [&](bool ok) { result = ok; });
    StandInService::Pass(engine, 0.3);
    // Blanks around a control character clean down to nothing, so this counts as an empty name
    // although it has four characters.
    SignInScreen::Showing()->SetName("  \x01 ");
    SignInScreen::Showing()->Confirm();
    StandInService::Pass(engine, 0.3);
    EXPECT_NE(SignInScreen::Showing(), nullptr) << "the screen stays and asks for a name";
    // The attempt is neither failed nor done; it stays open until the player confirms a name or
    // cancels.
    EXPECT_FALSE(result);
}

TEST_F(GameServiceTest, AClientThatWasNotActivatedFailsEverySignIn) {
    // This undoes the start made by the fixture and leaves a client that was never activated.
    GamesClient::Reset();
    std::optional<bool> result;
    GamesClient::Authenticate(false, [&](bool ok) { result = ok; });
    // The failure needs no service to be known, but it is still delivered later, so a caller can
    // rely on its callback not running before Authenticate returns.
    EXPECT_FALSE(result) << "never inside the call";
    StandInService::Settle(engine);
    EXPECT_EQ(result, false);
    EXPECT_EQ(SignInScreen::Showing(), nullptr);
}

TEST_F(GameServiceTest, TheAchievementsScreenListsEveryAchievementAndClosesWithEscape) {
    GamesClient::ShowAchievementsUI();
    EXPECT_EQ(gameservice::AchievementsScreen::Showing(), nullptr) << "nothing while signed out";
    ASSERT_TRUE(SignInAs("Ada"));
    // A null callback is allowed for a report whose answer is of no interest.
    GamesClient::ReportProgress(Registered, 100.0, nullptr);
    StandInService::Pass(engine, 0.3);
    GamesClient::ShowAchievementsUI();
    gameservice::AchievementsScreen* screen = gameservice::AchievementsScreen::Showing();
    ASSERT_NE(screen, nullptr);
    // The screen itself is there straight after the call, but its contents are read only after the
    // service's latency.
    StandInService::Pass(engine, 0.3);
    EXPECT_EQ(screen->UnlockedShown(), 1);
    engine.GetInput().KeyDown(engine::Key::Escape);
    engine.Step();
    EXPECT_EQ(gameservice::AchievementsScreen::Showing(), nullptr);
}

TEST_F(GameServiceTest, TheLeaderboardHighlightsThePlayerAlsoBelowTheTop) {
    ServiceStore& store = GamesService::Store();
    // The rivals go straight into the store, without client calls or latency, with scores from
    // 10000 down to 9100 in steps of 100.
    for (int i = 0; i < 10; ++i) {
        store.SubmitScore(Board, store.FindOrCreateAccount("Rival " + std::to_string(i)), 10000 - i * 100);
    }
    ASSERT_TRUE(SignInAs("Ada"));
    GamesClient::ReportScore(50, Board, nullptr);
    StandInService::Pass(engine, 0.3);
    GamesClient::ShowLeaderboardUI(Board);
    StandInService::Pass(engine, 0.3);
    gameservice::LeaderboardScreen* screen = gameservice::LeaderboardScreen::Showing();
    ASSERT_NE(screen, nullptr);
    const auto& lines = screen->Lines();
    // Ada's 50 is below all ten rivals, so her line is added after the regular rows and makes one
    // more.
    ASSERT_EQ(lines.size(), static_cast<size_t>(gameservice::LeaderboardScreen::Rows) + 1);
    EXPECT_EQ(lines.front(), "1 Rival 0 10000");
    // The index counts from zero, so Rows points at that extra last line.
    EXPECT_EQ(screen->Highlighted(), gameservice::LeaderboardScreen::Rows);
    EXPECT_EQ(lines.back(), "11 Ada 50");

    // 9950 falls between 10000 and 9900, which makes her second: index 1, with no extra line
    // needed.
    GamesClient::ReportScore(9950, Board, nullptr);
    StandInService::Pass(engine, 0.3);
    screen->Close();
    engine.Step();
    GamesClient::ShowLeaderboardUI(Board);
    StandInService::Pass(engine, 0.3);
    // The first screen was closed, so the pointer has to be fetched again; the old one must not be
    // used after the Step.
    screen = gameservice::LeaderboardScreen::Showing();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Lines().size(), static_cast<size_t>(gameservice::LeaderboardScreen::Rows));
    EXPECT_EQ(screen->Highlighted(), 1) << "inside the top it is highlighted in place";
}

TEST_F(GameServiceTest, TheLeaderboardWritesNamesTheFontLacksInLettersItHas) {
    ServiceStore& store = GamesService::Store();
    store.SubmitScore(Board, store.FindOrCreateAccount("\xe5\xb1\xb1\xe7\x94\xb0" /* 山田 */), 700);
    // Ada signs in but reports no score, so the stored player's entry is the only one on the board
    // and the row found below belongs to it.
    ASSERT_TRUE(SignInAs("Ada"));
    GamesClient::ShowLeaderboardUI(Board);
    StandInService::Pass(engine, 0.3);
    gameservice::LeaderboardScreen* screen = gameservice::LeaderboardScreen::Showing();
    ASSERT_NE(screen, nullptr);
    const engine::GameObject* row = screen->Object().FindInSubtree("Row");
    ASSERT_NE(row, nullptr);
    const engine::GameObject* name = row->FindInSubtree("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetComponent<engine::Label>()->text, "shan tian");
}

TEST_F(GameServiceTest, TheLoadOfThePlayersOwnScoreCarriesItsRank) {
    ASSERT_TRUE(SignInAs("Ada"));
    GamesClient::ReportScore(777, Board, nullptr);
    StandInService::Pass(engine, 0.3);
    std::optional<gameservice::LeaderboardScoreData> data;
    // One row centred on the player leaves room only for her own score. That score is also carried
    // in playerScore, with its rank, apart from the list.
    GamesClient::LoadScores(Board, gameservice::LeaderboardStart::PlayerCentered, 1,
                            gameservice::LeaderboardCollection::Public,
                            gameservice::LeaderboardTimeSpan::AllTime,
                            [&](const gameservice::LeaderboardScoreData& d) { data = d; });
    StandInService::Pass(engine, 0.3);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->valid);
    ASSERT_TRUE(data->playerScore);
    EXPECT_EQ(data->playerScore->value, 777);
    EXPECT_EQ(data->playerScore->rank, 1);
    ASSERT_EQ(data->scores.size(), 1u);
}

} // namespace
} // namespace sdk::test
