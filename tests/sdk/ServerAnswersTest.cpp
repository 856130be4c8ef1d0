// The client's side of odd or slow answers from a Cratefall server: an answer of the wrong shape
// reads as nothing rather than ending the program, and a run handed over while another is still on
// its way stays queued when the transport stops.

#include "sdk/gameservice/ClientStore.hpp"
#include "sdk/gameservice/ServerClient.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace sdk::test {
namespace {

using gameservice::ClientStore;
using gameservice::ServerClient;
namespace fs = std::filesystem;

// A server on 127.0.0.1 that answers with whatever a case wants, its run check taking a second.
struct OddServer {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::atomic<int> posts{0};
    OddServer() {
        http.Get("/v1/achievements", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"achievements":[{"id":"a","at":"2024-01-01"},{"id":"b","at":1e300},)"
                            R"({"id":"c","at":18446744073709551615},{"id":"d","at":1700000000},7]})",
                            "application/json");
        });
        http.Post("/v1/runs", [this](const httplib::Request&, httplib::Response& res) {
            ++posts;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            res.status = 201;
            res.set_content(R"({"score":"lots"})", "application/json");
        });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~OddServer() {
        http.stop();
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST(ServerAnswersTest, FieldsOfTheWrongTypeReadAsNothingAndDatesStayInRange) {
    OddServer server;
    ServerClient::Start(server.Url(), ClientStore::OpenInMemory(), fs::temp_directory_path(), 2.0);
    const ClientStore::Account account{server.Url(), "1", "token", "Ann"};
    std::optional<std::vector<std::pair<std::string, int64_t>>> unlocked;
    // On Linux the answer comes within the call, on the calling thread.
    EXPECT_NO_THROW(ServerClient::Unlocked(account, [&unlocked](auto got) { unlocked = std::move(got); }));
    ASSERT_TRUE(unlocked.has_value());
    ASSERT_EQ(unlocked->size(), 4u);
    EXPECT_EQ((*unlocked)[0].second, 0) << "a date as text reads as none";
    EXPECT_EQ((*unlocked)[1].second, 0) << "a fraction is no time";
    EXPECT_EQ((*unlocked)[2].second, 253402300799) << "beyond the year 9999 is held at its end";
    EXPECT_EQ((*unlocked)[3].second, 1700000000);
    ServerClient::Stop(0.0);
}

TEST(ServerAnswersTest, ARunHandedOverWhileAnotherIsOnItsWayStaysQueuedThroughAStop) {
    OddServer server;
    const fs::path file =
        fs::temp_directory_path() / ("cratefall-answers-" + std::to_string(getpid()) + ".db");
    fs::remove(file);
    const ClientStore::Account account{server.Url(), "1", "token", "Ann"};
    {
        auto store = ClientStore::OpenFile(file);
        store->SaveAccount(account);
        ServerClient::Start(server.Url(), std::move(store), fs::temp_directory_path(), 10.0);
    }
    ServerClient::Submit(account, {1, 2, 3});
    for (int i = 0; i < 500 && server.posts == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server.posts, 1) << "the first run never went";
    ServerClient::Submit(account, {4, 5, 6}); // handed over as the program ends
    ServerClient::Stop(0.1);
    const auto waiting = ClientStore::OpenFile(file)->Outbox(server.Url());
    EXPECT_EQ(waiting.size(), 1u) << "the second run must wait for the next start";
    fs::remove(file);
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::remove(fs::path(file.string() + suffix));
    }
}

} // namespace
} // namespace sdk::test
