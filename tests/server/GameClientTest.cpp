// The game as a client of a real server process over loopback: the game's own program registers,
// plays a run with its built-in player and sends it; the client's transport keeps runs while the
// server is away and sends each exactly once when it is back.

#include "ServerHarness.hpp"
#include "game/replay/ReplayFile.hpp"
#include "sdk/gameservice/ClientStore.hpp"
#include "sdk/gameservice/ServerClient.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace server::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sdk::gameservice::ClientStore;
using sdk::gameservice::ServerClient;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh folder of the test's own, removed at the end.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& name)
        : path(fs::temp_directory_path() / ("cratefall-client-" + name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// The game's program with `args` on `data`, to its end; its exit status (its stderr in `err`).
int RunGame(const std::string& args, const fs::path& data, const fs::path& err, std::string* out = nullptr) {
    const fs::path outFile = data.parent_path() / (data.filename().string() + "-out.txt");
    const std::string cmd = std::string("timeout 120 ") + CRATEFALL_BINARY + " " + args + " --data-dir " +
                            data.string() + " >" + outFile.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    if (out != nullptr) {
        *out = ReadFile(outFile);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs recorded in a server's SQLite store.
int64_t RunsIn(const fs::path& db) {
    sqlite3* handle = nullptr;
    int64_t count = -1;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM runs", -1, &q, nullptr) == SQLITE_OK &&
            sqlite3_step(q) == SQLITE_ROW) {
            count = sqlite3_column_int64(q, 0);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(handle);
    return count;
}

// Waits (at most half a minute) until `done` holds; true when it did.
template <class Done> bool Eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string Url(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

} // namespace

TEST(GameClientTest, AnAutoplayedRunReachesTheSharedBoardAndItsReplayFromThereVerifies) {
    TestDatabase db("sqlite");
    ServerProcess program({"--db", db.Url()});
    ASSERT_GT(program.Port(), 0);
    Folder folder("board");
    const fs::path data = folder.path / "data";
    const fs::path err = folder.path / "err.txt";
    ASSERT_EQ(RunGame("--headless --autoplay --seed 3 --seconds 60 --services url=" + Url(program.Port()),
                      data, err),
              0)
        << ReadFile(err);
    game::ReplayData recorded;
    std::string why;
    ASSERT_TRUE(game::ReplayFile::Load(data / "replays" / "last-Game.cfreplay", recorded, why)) << why;
    ASSERT_GT(recorded.finalScore, 0);

    // Registered once, signed in, and the run on the board with the score its playback computed.
    Api api(program.Port());
    const json board = Api::Body(api.Get("/v1/leaderboard"));
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    const json& entry = board["entries"][0];
    EXPECT_EQ(entry["name"], "Player 1");
    EXPECT_EQ(entry["score"].get<int64_t>(), recorded.finalScore);

    // The account's secret stays in a store only its owner reads, and out of everything printed.
    struct stat mode {};
    ASSERT_EQ(stat((data / "gameserver.db").c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    const auto device = ClientStore::OpenFile(data / "gameserver.db")->DeviceAccount(Url(program.Port()));
    ASSERT_TRUE(device.has_value());
    ASSERT_EQ(device->token.size(), 64u);
    EXPECT_EQ(ReadFile(err).find(device->token), std::string::npos);

    // "Watch" fetches the entry's replay, which plays back to the same score.
    ServerClient::Start(Url(program.Port()), ClientStore::OpenInMemory(), folder.path / "fetched", 5.0);
    std::optional<fs::path> fetched; // on Linux the answer comes before the call returns
    ServerClient::FetchReplay(entry["run"].get<std::string>(),
                              [&](std::optional<fs::path> file, std::string w) {
                                  fetched = std::move(file);
                                  why = std::move(w);
                              });
    ServerClient::Stop(0.0);
    ASSERT_TRUE(fetched.has_value()) << why;
    EXPECT_EQ(ReadFile(*fetched), ReadFile(data / "replays" / "last-Game.cfreplay"));
    std::string out;
    EXPECT_EQ(RunGame("--headless --replay " + fetched->string(), folder.path / "watch", err, &out), 0)
        << ReadFile(err);
    EXPECT_NE(out.find("verified"), std::string::npos) << out;
}

TEST(GameClientTest, ARunPlayedWhileTheServerIsAwayArrivesWithTheNextStartThatReachesIt) {
    TestDatabase db("sqlite");
    auto first = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", db.Url()});
    const int port = first->Port();
    ASSERT_GT(port, 0);
    Folder folder("offline");
    const fs::path data = folder.path / "data";
    const fs::path err = folder.path / "err.txt";
    const std::string server = " --services url=" + Url(port);
    ASSERT_EQ(RunGame("--headless --autoplay --seed 3 --seconds 60" + server, data, err), 0) << ReadFile(err);
    const fs::path store = db.Folder() / "store.db";
    ASSERT_EQ(RunsIn(store), 1) << ReadFile(err);

    // Offline: the player is still signed in, and the run waits on the device.
    first.reset();
    ASSERT_EQ(RunGame("--headless --autoplay --seed 4 --seconds 60" + server, data, err), 0) << ReadFile(err);
    EXPECT_EQ(ClientStore::OpenFile(data / "gameserver.db")->Outbox(Url(port)).size(), 1u) << ReadFile(err);

    // Back: the next start sends it, once.
    ServerProcess again({"--db", db.Url()}, {}, "127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(again.Port(), port);
    ASSERT_EQ(RunGame("--headless --seconds 1" + server, data, err), 0) << ReadFile(err);
    EXPECT_EQ(RunsIn(store), 2) << ReadFile(err);
    EXPECT_TRUE(ClientStore::OpenFile(data / "gameserver.db")->Outbox(Url(port)).empty());
    ASSERT_EQ(RunGame("--headless --seconds 1" + server, data, err), 0) << ReadFile(err);
    EXPECT_EQ(RunsIn(store), 2);
}

TEST(GameClientTest, RunsQueuedWhileTheServerIsAwayArriveOnceItIsBackAndCountOnce) {
    Folder folder("queue");
    const fs::path err = folder.path / "err.txt";
    ASSERT_EQ(RunGame("--headless --autoplay --seed 5 --seconds 60", folder.path / "recorder", err), 0)
        << ReadFile(err);
    const std::string file = ReadFile(folder.path / "recorder" / "replays" / "last-Game.cfreplay");
    ASSERT_FALSE(file.empty());
    const std::vector<uint8_t> replay(file.begin(), file.end());

    TestDatabase db("sqlite");
    auto first = std::make_unique<ServerProcess>(std::vector<std::string>{"--db", db.Url()});
    const int port = first->Port();
    ASSERT_GT(port, 0);
    const std::string url = Url(port);
    ServerClient::Start(url, ClientStore::OpenFile(folder.path / "client.db"), folder.path / "replays", 2.0);
    std::optional<ClientStore::Account> account;
    ServerClient::Register("Away", [&](const ServerClient::AccountReply& reply) { account = reply.account; });
    ASSERT_TRUE(account.has_value());

    // The server goes away: the run waits in the store, its key with it.
    first.reset();
    ServerClient::Submit(*account, replay);
    ASSERT_TRUE(Eventually([&] {
        const auto waiting = ServerClient::Store().Outbox(url);
        return waiting.size() == 1 && waiting[0].tries >= 1;
    }));
    const std::string key = ServerClient::Store().Outbox(url)[0].key;
    const fs::path store = db.Folder() / "store.db";
    EXPECT_EQ(RunsIn(store), 0);

    // Back on the same address: the run goes out and the queue empties.
    ServerProcess again({"--db", db.Url()}, {}, "127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(again.Port(), port);
    ServerClient::SendSoon();
    ASSERT_TRUE(Eventually([&] { return ServerClient::Store().Outbox(url).empty(); }));
    Api api(port);
    const json board = Api::Body(api.Get("/v1/leaderboard"));
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["name"], "Away");

    // The answer was lost on the way: the same run goes again under its key, and counts once.
    ServerClient::Store().Queue(url, account->id, key, replay);
    ServerClient::SendSoon();
    ASSERT_TRUE(Eventually([&] { return ServerClient::Store().Outbox(url).empty(); }));
    // A run the server refuses (4xx) is dropped rather than tried for ever.
    ServerClient::Submit(*account, std::vector<uint8_t>{'n', 'o', 't'});
    ASSERT_TRUE(Eventually([&] { return ServerClient::Settled() >= 3; }));
    EXPECT_TRUE(ServerClient::Store().Outbox(url).empty());
    ServerClient::Stop(0.0);
    EXPECT_EQ(Api::Body(api.Get("/v1/leaderboard"))["entries"].size(), 1u);
    EXPECT_EQ(RunsIn(store), 1);
}

} // namespace server::test
