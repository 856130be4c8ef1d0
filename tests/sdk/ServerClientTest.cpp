// The games client's side of a Cratefall server that needs no server: the address it accepts, the
// store that keeps the device's account and waiting runs, and the shared board's screen.

#include "../engine/EngineTestFixture.hpp"
#include "StandInService.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "sdk/gameservice/ClientStore.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"
#include "sdk/gameservice/ServiceSettings.hpp"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sdk::test {
namespace {

namespace fs = std::filesystem;
using gameservice::ClientStore;
using gameservice::LeaderboardScreen;
using gameservice::ServiceSettings;

// Checks three parts of the games client without a network: how ServiceSettings reads an address,
// what ClientStore keeps in its file, and which rows LeaderboardScreen shows. The address cases
// apply a text and compare the resulting url. The store tests write to a real file in a temporary
// folder and open it again to see what survived. The screen tests pass rows straight to
// FillShared, step the engine, then read the lines, the highlight and the scene objects back.
TEST(ServerAddressTest, OnlyAPlainServerAddressIsTakenAndARefusedOneChangesNothing) {
    // Plain http is taken only for this machine, by localhost or a 127.x.x.x address, while https
    // may name another host. Ports 0 and 99999 lie outside 1 to 65535.
    const struct {
        const char* text;
        const char* url; // empty: refused
    } cases[] = {
        {"url=http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"url=https://scores.example.org/", "https://scores.example.org"},
        {"url=http://localhost", "http://localhost"},
        {"url=http://127.8.9.10:81", "http://127.8.9.10:81"},
        {"url=http://scores.example.org", ""}, // the token would cross the network in the clear
        {"url=http://192.168.1.5:8080", ""},
        {"url=http://127.evil.example", ""}, // a name, not this machine's address
        {"url=ftp://127.0.0.1", ""},
        {"url=127.0.0.1:8080", ""},
        {"url=http://", ""},
        {"url=http://127.0.0.1:8080/v1/other", ""}, // a path would move every call elsewhere
        {"url=http://user@127.0.0.1", ""},          // no user details
        {"url=http://127.0.0.1:8080?x=1", ""},
        {"url=http://127.0.0.1:99999", ""},
        {"url=http://127.0.0.1:0", ""},
        {"url=http://a b", ""},
        {"url=http://127.0.0.1\r\nHost: other", ""}, // no second header smuggled in
    };
    for (const auto& c : cases) {
        ServiceSettings settings;
        // A known address from before, so that a refusal can be seen to leave it alone.
        settings.url = "http://before:1";
        if (*c.url == '\0') {
            EXPECT_THROW(settings.Apply(c.text), std::invalid_argument) << c.text;
            EXPECT_EQ(settings.url, "http://before:1") << c.text;
        } else {
            settings.Apply(c.text);
            EXPECT_EQ(settings.url, c.url) << c.text;
        }
    }
    ServiceSettings settings;
    settings.Apply("url=http://127.0.0.1:8080");
    settings.Apply("url=");
    EXPECT_EQ(settings.url, "") << "an empty address goes back to the stand-in";
}

class ClientStoreFileTest : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's folder. This
    // member must stay ahead of file, which is built from it.
    fs::path folder = fs::temp_directory_path() / ("cratefall-clientstore-" + std::to_string(getpid()));
    fs::path file = folder / "gameserver.db";
    void SetUp() override {
        // An earlier run that was cut short may have left a folder with the same process id.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(ClientStoreFileTest, TheTokensFileIsItsOwnersAloneWhateverTheUmaskAndAWiderOneIsNarrowed) {
    // Under this umask an ordinarily created file would come out as 0644, so 0600 can only be the
    // store's own doing. The umask belongs to the whole process and is put back at the end.
    const mode_t before = umask(022);
    ClientStore::OpenFile(file)->SaveAccount({"http://s:1", "7", "secret", "Ann"});
    struct stat made {};
    ASSERT_EQ(stat(file.c_str(), &made), 0);
    // The mask leaves the permission bits and removes the file type that st_mode also carries.
    EXPECT_EQ(made.st_mode & 0777, 0600u);
    // A store left wide open, journal and all: every part is narrowed before the token is read or written.
    fs::permissions(file, fs::perms::all);
    fs::path journal = file;
    // Appends to the name itself, giving "gameserver.db-wal"; the / operator would make it an
    // entry below the file.
    journal += "-wal";
    { std::ofstream{journal}; }
    fs::permissions(journal, fs::perms::all);
    {
        // The store stays open while both files are examined, because SQLite may remove the
        // journal when the last connection closes.
        const auto reopened = ClientStore::OpenFile(file);
        reopened->SaveAccount({"http://s:1", "7", "secret2", "Ann"});
        for (const fs::path& part : {file, journal}) {
            ASSERT_EQ(stat(part.c_str(), &made), 0) << part;
            EXPECT_EQ(made.st_mode & 0777, 0600u) << part;
        }
    }
    umask(before);
}

TEST_F(ClientStoreFileTest, AQueuedRunKeepsItsKeyAcrossRestartsAndIsQueuedOnceWhateverHappens) {
    // The 0 and the 255 show that a replay is kept as bytes; handled as text it could end at the
    // zero.
    const std::vector<uint8_t> replay{1, 2, 3, 0, 255};
    {
        auto store = ClientStore::OpenFile(file);
        store->SaveAccount({"http://s:1", "7", "secret", "Ann"});
        store->Queue("http://s:1", "7", "run-a", replay);
        // Carries other bytes on purpose. The first queueing wins, as the check for the original
        // replay shows.
        store->Queue("http://s:1", "7", "run-a", {9}); // a second queueing of the same run
        store->Queue("http://s:1", "7", "run-b", {4});
        store->NoteTry("run-a");
    }
    // The block above has closed the first store, so everything read from here on comes from the
    // file, as after a restart.
    auto store = ClientStore::OpenFile(file);
    const auto waiting = store->Outbox("http://s:1");
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].key, "run-a");
    EXPECT_EQ(waiting[0].replay, replay);
    EXPECT_EQ(waiting[0].tries, 1);
    EXPECT_EQ(waiting[1].key, "run-b");
    // Waiting runs belong to one server address and are not offered to another.
    EXPECT_TRUE(store->Outbox("http://other:1").empty());
    store->Drop("run-a");
    EXPECT_EQ(store->Outbox("http://s:1").size(), 1u);
    EXPECT_EQ(store->TokenOf("http://s:1", "7"), "secret");
}

TEST_F(ClientStoreFileTest, ADamagedFileIsMovedAsideAndAFreshStoreTakesItsPlace) {
    {
        std::ofstream junk(file, std::ios::binary);
        // 8192 bytes of "x" are no database. The block ends here so that they are written out
        // before the store opens the file.
        junk << std::string(8192, 'x');
    }
    auto store = ClientStore::OpenFile(file);
    store->SaveAccount({"http://s:1", "7", "secret", "Ann"});
    EXPECT_EQ(store->Accounts("http://s:1").size(), 1u);
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Matches only the start of the name, since what follows "broken-" is not fixed. Exactly
        // one such file means that the damaged one was kept and moved once.
        aside += entry.path().filename().string().starts_with("gameserver.db.broken-") ? 1 : 0;
    }
    EXPECT_EQ(aside, 1);
}

class SharedBoardScreenTest : public engine::test::EngineTestFixture {};

TEST_F(SharedBoardScreenTest, ThePlayersRowIsHighlightedBelowTheTopAndWatchHandsOverItsRun) {
    LeaderboardScreen& screen = LeaderboardScreen::Open("Endless");
    int chosenLevel = -2;
    int chosenPeriod = -1;
    screen.ShowChoices({"Summer", "Winter"}, [&](int level, int period) {
        chosenLevel = level;
        chosenPeriod = period;
    });
    std::vector<LeaderboardScreen::SharedRow> top;
    for (int i = 0; i < LeaderboardScreen::Rows; ++i) {
        top.push_back({i + 1, "Rival " + std::to_string(i), 10000 - i * 100, "r" + std::to_string(i), false});
    }
    // Without a run there is nothing to watch, so the third row must show no button.
    top[2].run.clear(); // an entry without a replay
    const LeaderboardScreen::SharedRow mine{20, "Ada", 50, "mine", true};
    std::vector<std::string> watched;
    screen.FillShared(top, {mine}, true, "", [&](const std::string& run) { watched.push_back(run); });
    engine.Step();

    ASSERT_EQ(screen.Lines().size(), top.size() + 1);
    EXPECT_EQ(screen.Lines().front(), "1 Rival 0 10000");
    EXPECT_EQ(screen.Lines().back(), "20 Ada 50");
    // The highlight counts from zero, so Rows is the line straight after the top rows, the
    // player's own.
    EXPECT_EQ(screen.Highlighted(), LeaderboardScreen::Rows);

    std::vector<engine::GameObject*> watches;
    // A std::function, because the lambda has to call itself by name to walk down the tree.
    const std::function<void(engine::GameObject&)> look = [&](engine::GameObject& o) {
        // Only buttons that are really visible count; one that exists but is switched off is left
        // out.
        if (o.name == LeaderboardScreen::WatchButtonName && o.ActiveInHierarchy()) {
            watches.push_back(&o);
        }
        for (const engine::Transform* child : o.GetTransform().Children()) {
            look(child->Object());
        }
    };
    look(screen.Object());
    // With 8 top rows and the player's there are 9 lines; the one without a replay takes a button
    // away, leaving 8.
    ASSERT_EQ(watches.size(), top.size()) << "every row with a replay, the player's too, and no other";
    // The walk goes through children in order, so the last button found is the one on the player's
    // row at the bottom.
    engine.GetInput().ClickControl(*watches.back());
    engine.Step();
    engine.Step();
    EXPECT_EQ(watched, std::vector<std::string>{"mine"});

    // A refill replaces the rows; a board that could not be read says so and lists nothing.
    screen.FillShared({}, {}, false, "The server could not be reached", {});
    engine.Step();
    EXPECT_TRUE(screen.Lines().empty());
    // -1 stands for no highlighted row, as on an empty board.
    EXPECT_EQ(screen.Highlighted(), -1);
}

TEST_F(SharedBoardScreenTest, ThePageAroundAPlayerOutsideTheTopShowsBelowItAndJoinsItWhenItFollowsOn) {
    // A board of 20 players, one per score; row n is at position n.
    const auto row = [](int n, int own) {
        return LeaderboardScreen::SharedRow{n, "P" + std::to_string(n), 1000 - n, "r" + std::to_string(n),
                                            n == own};
    };
    // Both ends are included: rows(11, 13, 12) gives 11, 12 and 13, with 12 marked as the
    // player's.
    const auto rows = [&](int from, int to, int own) {
        std::vector<LeaderboardScreen::SharedRow> out;
        for (int n = from; n <= to; ++n) {
            out.push_back(row(n, own));
        }
        return out;
    };
    const auto ranks = [](const std::vector<std::string>& lines) {
        std::vector<int> out;
        for (const std::string& line : lines) {
            // std::stoi reads the leading number and stops at the space, so "12 P12 988" gives 12.
            out.push_back(std::stoi(line));
        }
        return out;
    };
    // With a page below, the board holds 9 lines. A page of three leaves room for 6 top rows and a
    // page of two for 7. For the player at 9, the page 8 to 10 overlaps the top: row 8 appears
    // once, row 9 joins it and row 10 is left out. At 10 the page begins at 9, yet the top is
    // still cut to 6 and the gap shown.
    const struct {
        int own;
        int pageFrom, pageTo;
        std::vector<int> shown;
        bool gap;
    } cases[] = {
        {12, 11, 13, {1, 2, 3, 4, 5, 6, 11, 12, 13}, true}, // far below: fewer top rows, then the page
        {20, 19, 20, {1, 2, 3, 4, 5, 6, 7, 19, 20}, true},  // last on the board: nothing below
        {9, 8, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9}, false},     // right below the top: one run of rows
        {10, 9, 11, {1, 2, 3, 4, 5, 6, 9, 10, 11}, true},
        {3, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, false}, // in the top: the top alone
    };
    for (const auto& c : cases) {
        LeaderboardScreen& screen = LeaderboardScreen::Open("Endless");
        screen.FillShared(rows(1, LeaderboardScreen::Rows, c.own), rows(c.pageFrom, c.pageTo, c.own), true,
                          "", [](const std::string&) {});
        engine.Step();
        EXPECT_EQ(ranks(screen.Lines()), c.shown) << "player at " << c.own;
        // Must stop the test on -1, which would turn into a huge index in the cast below.
        ASSERT_GE(screen.Highlighted(), 0) << "player at " << c.own;
        EXPECT_EQ(ranks(screen.Lines())[size_t(screen.Highlighted())], c.own);
        const engine::GameObject* gap = screen.Object().FindInSubtree("Gap");
        // A gap object that is missing and one that is switched off both count as no gap.
        EXPECT_EQ(gap != nullptr && gap->ActiveInHierarchy(), c.gap) << "player at " << c.own;
        screen.Close();
        // Lets the closing take effect before the next case opens its own board.
        engine.Step();
    }
}

} // namespace
} // namespace sdk::test
