// The games client on a real server in this process: a player-centred load gives the rows around
// the player, the board's screen shows that page below the top, and the service's summary of the
// player is what the server says, never the stand-in's own records.

#include "../engine/EngineTestFixture.hpp"
#include "ServerHarness.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/ClientStore.hpp"
#include "sdk/gameservice/GamesClient.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"
#include "sdk/gameservice/ServerClient.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace server::test {
namespace {

namespace fs = std::filesystem;
namespace gs = sdk::gameservice;
using nlohmann::json;

constexpr const char* Board = game::GPGSIds::leaderboard_endless;

class SharedBoardClientTest : public engine::test::EngineTestFixture {
protected:
    void SetUp() override {
        live = std::make_unique<LiveServer>(db.Url(), verifier);
        api = std::make_unique<Api>(live->Port());
        url = "http://127.0.0.1:" + std::to_string(live->Port());
        gs::ServiceSettings settings;
        settings.latency = 0.0;
        gs::GamesService::Start(gs::ServiceStore::OpenInMemory(),
                                gs::Registration::Load("sdk/games_registration.xml"), settings);
        gs::GamesClient::SetDebugLogEnabled(false);
        gs::GamesClient::InitializeInstance(gs::ClientConfigurationBuilder().Build());
        gs::GamesClient::Activate();
    }
    void TearDown() override {
        gs::ServerClient::Stop(0.0);
        gs::GamesService::Stop();
        gs::GamesClient::Reset();
        fs::remove_all(replays);
    }

    /// Registers `name` on the server with one run of `score` (a fresh play each); its account.
    gs::ClientStore::Account Player(const std::string& name, int64_t score) {
        const json made = api->Register(name);
        gs::ClientStore::Account account{url, made["id"], made["token"], name};
        if (score >= 0) {
            const auto r = api->Submit(account.token, FakeRun(score, 0, 0, 60.0 + double(++plays)), name);
            EXPECT_TRUE(r && r->status == 201) << name << (r ? r->body : " no answer");
        }
        return account;
    }

    /// Starts the transport with `account` as the device's, and signs in silently as a started game does.
    void SignInAs(const gs::ClientStore::Account& account) {
        auto store = gs::ClientStore::OpenInMemory();
        store->SaveAccount(account);
        store->RememberOnDevice(account.server, account.id);
        gs::ServerClient::Start(account.server, std::move(store), replays, 5.0);
        std::optional<bool> signedIn;
        gs::GamesClient::Authenticate(true, [&](bool ok) { signedIn = ok; });
        ASSERT_TRUE(Until([&] { return signedIn.has_value(); }));
        ASSERT_TRUE(*signedIn);
    }

    /// Runs frames until `done` holds, for up to ten seconds; whether it holds.
    bool Until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            engine.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    /// A load of the endless board; its answer.
    gs::LeaderboardScoreData Load(gs::LeaderboardStart start, int rows) {
        std::optional<gs::LeaderboardScoreData> answer;
        gs::GamesClient::LoadScores(Board, start, rows, gs::LeaderboardCollection::Public,
                                    gs::LeaderboardTimeSpan::AllTime,
                                    [&](const gs::LeaderboardScoreData& d) { answer = d; });
        EXPECT_TRUE(Until([&] { return answer.has_value(); }));
        return answer.value_or(gs::LeaderboardScoreData{});
    }

    TestDatabase db{"sqlite"};
    FakeVerifier verifier;
    std::unique_ptr<LiveServer> live;
    std::unique_ptr<Api> api;
    std::string url;
    int plays = 0;
    fs::path replays = fs::temp_directory_path() / ("cratefall-board-client-" + std::to_string(getpid()));
};

// A loopback port that was free a moment ago and has nobody listening on it.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

std::vector<std::string> Names(const std::vector<gs::LeaderboardScore>& rows) {
    std::vector<std::string> out;
    for (const gs::LeaderboardScore& r : rows) {
        out.push_back(std::to_string(r.rank) + " " + r.playerName);
    }
    return out;
}

TEST_F(SharedBoardClientTest, APlayerCentredLoadGivesTheRowsAroundThePlayerInBoardOrder) {
    for (const auto& [name, score] : {std::pair{"Ann", 900}, {"Bea", 800}, {"Cid", 700}}) {
        Player(name, score);
    }
    const gs::ClientStore::Account dot = Player("Dot", 650);
    for (const auto& [name, score] : {std::pair{"Eve", 600}, {"Fay", 500}, {"Gus", 400}}) {
        Player(name, score);
    }
    SignInAs(dot);
    using Rows = std::vector<std::string>;
    const gs::LeaderboardScoreData three = Load(gs::LeaderboardStart::PlayerCentered, 3);
    ASSERT_TRUE(three.valid);
    EXPECT_EQ(Names(three.scores), (Rows{"3 Cid", "4 Dot", "5 Eve"}));
    ASSERT_TRUE(three.playerScore.has_value());
    EXPECT_EQ(three.playerScore->value, 650);
    EXPECT_EQ(Names(Load(gs::LeaderboardStart::PlayerCentered, 4).scores),
              (Rows{"3 Cid", "4 Dot", "5 Eve", "6 Fay"}));
    // More rows than fit above the player: the window starts at the top, as the stand-in's does.
    EXPECT_EQ(Names(Load(gs::LeaderboardStart::PlayerCentered, 9).scores),
              (Rows{"1 Ann", "2 Bea", "3 Cid", "4 Dot", "5 Eve", "6 Fay", "7 Gus"}));
    EXPECT_EQ(Names(Load(gs::LeaderboardStart::PlayerCentered, 1).scores), (Rows{"4 Dot"}));
    EXPECT_EQ(Names(Load(gs::LeaderboardStart::TopScores, 2).scores), (Rows{"1 Ann", "2 Bea"}));
}

TEST_F(SharedBoardClientTest, TheBoardsScreenShowsThePageAroundAPlayerOutsideTheTop) {
    for (int i = 1; i <= 14; ++i) {
        Player("P" + std::to_string(i), 2000 - i * 10);
    }
    const gs::ClientStore::Account mine = Player("Me", 2000 - 125); // 13th, between P12 and P13
    SignInAs(mine);
    gs::GamesClient::ShowLeaderboardUI(Board);
    gs::LeaderboardScreen* screen = gs::LeaderboardScreen::Showing();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Until([&] { return !screen->Lines().empty(); }));
    const std::vector<std::string> shown(screen->Lines());
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[5], "6 P6 1940") << "fewer top rows, so that the page fits";
    EXPECT_EQ(shown[6], "12 P12 1880");
    EXPECT_EQ(shown[7], "13 Me 1875");
    EXPECT_EQ(shown[8], "14 P13 1870");
    EXPECT_EQ(screen->Highlighted(), 7);
}

TEST_F(SharedBoardClientTest, UnderAServerTheSummaryIsWhatTheServerSaysNotTheStandInsOwnRecords) {
    // The stand-in knows this device's player from before the server was set, with a best of its own.
    const int64_t standIn = gs::GamesService::Store().FindOrCreateAccount("Ann");
    gs::GamesService::Store().RememberOnDevice(standIn);
    gs::GamesService::Store().SubmitScore(Board, standIn, 12000);
    gs::GamesService::Store().Unlock(standIn, game::GPGSIds::achievement_back_to_work, "2026-06-15T12:00:00");
    gs::GamesService::Store().Unlock(standIn, game::GPGSIds::achievement_zero_hero, "2026-06-15T12:00:00");

    const gs::ClientStore::Account ann = Player("Ann", 700);
    ASSERT_EQ(api->Put(std::string("/v1/achievements/") + game::GPGSIds::achievement_back_to_work, ann.token)
                  ->status,
              200);

    // The server away (a port nobody listens on): signed in as before, and nothing said of the player.
    {
        gs::ClientStore::Account away = ann;
        away.server = "http://127.0.0.1:" + std::to_string(ClosedPort());
        SignInAs(away);
        const gs::GamesService::PlayerSummary summary = gs::GamesService::Summarize(Board);
        EXPECT_TRUE(summary.signedIn);
        EXPECT_EQ(summary.name, "Ann");
        EXPECT_FALSE(summary.best.has_value()) << "the stand-in's best, not the server's";
        EXPECT_EQ(summary.unlocked, 0);
        gs::ServerClient::Stop(0.0);
        gs::GamesClient::Reset();
        gs::GamesClient::Activate();
    }

    SignInAs(ann);
    ASSERT_TRUE(Until([] { return gs::ServerClient::LastStanding().unlocked.has_value(); }));
    gs::GamesService::PlayerSummary summary = gs::GamesService::Summarize(Board);
    EXPECT_EQ(summary.name, "Ann");
    EXPECT_EQ(summary.best, std::optional<int64_t>(700));
    EXPECT_EQ(summary.unlocked, 1);

    // A better run counts once the server has checked it; a worse one leaves the best as it is.
    int queued = 0;
    for (const int64_t score : {900, 800}) {
        const std::string run = FakeRun(score, 0, 0, 99.0);
        gs::GamesClient::SubmitRun({run.begin(), run.end()}, [&](bool ok) { queued += ok ? 1 : 0; });
    }
    ASSERT_TRUE(Until([&] { return queued == 2 && gs::ServerClient::Settled() == 2; }));
    EXPECT_TRUE(Until([] { return gs::GamesService::Summarize(Board).best == std::optional<int64_t>(900); }))
        << gs::GamesService::Summarize(Board).best.value_or(-1);

    // Signed out: nobody's summary.
    gs::GamesClient::SignOut();
    summary = gs::GamesService::Summarize(Board);
    EXPECT_FALSE(summary.signedIn);
    EXPECT_FALSE(summary.best.has_value());
}

// A server that knows Ann and holds its board answers until the test lets them go (or a few seconds
// have passed), so that what waits on them shows.
struct HeldBoardServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::atomic<bool> answered{false};
    HeldBoardServer() {
        http.Get("/v1/me", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"id":"7","name":"Ann"})", "application/json");
        });
        http.Get("/v1/leaderboard/around-me", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock held(lock);
            changed.wait_for(held, std::chrono::seconds(3), [this] { return released; });
            res.set_content(R"({"entries":[{"rank":1,"name":"Ann","score":700,"run":"r1","you":true}]})",
                            "application/json");
            answered = true;
        });
        http.Get("/v1/achievements", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"achievements":[]})", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~HeldBoardServer() {
        Release();
        http.stop();
        thread.join();
    }
    void Release() {
        {
            const std::lock_guard held(lock);
            released = true;
        }
        changed.notify_all();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// The player's standing is asked for after signing in, not as part of it: a slow board must not hold
// back the sign-in's answer (and a sign-in held past the game's wait would be reported as failed).
TEST_F(SharedBoardClientTest, TheSignInIsAnsweredWithoutWaitingForTheStanding) {
    HeldBoardServer held;
    const gs::ClientStore::Account ann{held.Url(), "7", "token", "Ann"};
    auto store = gs::ClientStore::OpenInMemory();
    store->SaveAccount(ann);
    store->RememberOnDevice(ann.server, ann.id);
    gs::ServerClient::Start(ann.server, std::move(store), replays, 5.0);
    std::optional<bool> signedIn;
    bool standingAnsweredFirst = false;
    gs::GamesClient::Authenticate(true, [&](bool ok) {
        signedIn = ok;
        standingAnsweredFirst = held.answered;
    });
    ASSERT_TRUE(Until([&] { return signedIn.has_value(); }));
    held.Release();
    EXPECT_TRUE(*signedIn);
    EXPECT_FALSE(standingAnsweredFirst) << "the sign-in waited for the board";
    // The standing still comes, once the board answers.
    EXPECT_TRUE(Until([] { return gs::ServerClient::LastStanding().unlocked.has_value(); }));
    EXPECT_EQ(gs::ServerClient::LastStanding().best, std::optional<int64_t>(700));
}

// The server answers the board but refuses the page around the player: a player-centred load
// has failed, it is not an empty page.
TEST_F(SharedBoardClientTest, APageAroundThePlayerTheServerRefusesIsAFailedLoad) {
    httplib::Server http;
    http.Get("/v1/me", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":"7","name":"Ann"})", "application/json");
    });
    http.Get("/v1/leaderboard", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"entries":[{"rank":1,"name":"Bo","score":900,"run":"r2"}]})", "application/json");
    });
    http.Get("/v1/leaderboard/around-me", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content(R"({"error":"try again shortly"})", "application/json");
    });
    http.Get("/v1/achievements", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"achievements":[]})", "application/json");
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { http.listen_after_bind(); });
    const std::string at = "http://127.0.0.1:" + std::to_string(port);
    {
        const gs::ClientStore::Account ann{at, "7", "token", "Ann"};
        auto store = gs::ClientStore::OpenInMemory();
        store->SaveAccount(ann);
        store->RememberOnDevice(ann.server, ann.id);
        gs::ServerClient::Start(ann.server, std::move(store), replays, 5.0);
        std::optional<bool> signedIn;
        gs::GamesClient::Authenticate(true, [&](bool ok) { signedIn = ok; });
        ASSERT_TRUE(Until([&] { return signedIn.has_value(); }));
        ASSERT_TRUE(*signedIn);
        EXPECT_FALSE(Load(gs::LeaderboardStart::PlayerCentered, 5).valid);
        const gs::LeaderboardScoreData top = Load(gs::LeaderboardStart::TopScores, 5);
        EXPECT_TRUE(top.valid) << "the top of the board came";
        EXPECT_EQ(top.scores.size(), 1u);
    }
    http.stop();
    serving.join();
}

} // namespace
} // namespace server::test
