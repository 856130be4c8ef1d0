#pragma once
// What the server's tests share: a verifier whose outcome the test writes into the "replay", a real
// server on a loopback port (in this process, or the real program), a store of each kind, and an HTTP
// client that speaks to it.

#include "ApiServer.hpp"
#include "RunVerifier.hpp"
#include "Store.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace server::test {

/// Reads its outcome from the replay text, so a test says what the playback "computed":
/// "RUN score=S level=L character=C seconds=T" verifies with those values (each optional);
/// "HOLD" blocks until Release or the deadline; "LATE" refuses as out of time at the deadline (a
/// check killed when its time ran out); "STUCK" blocks until Release whatever the deadline (a
/// verifier that overruns); anything else is refused as "not a replay".
class FakeVerifier final : public RunVerifier {
public:
    Verdict Verify(std::string_view replay, const VerifyLimits& limits) const override;
    /// Lets every held verification return (refused, "held").
    void Release();
    /// Verifications started.
    int Calls() const { return calls; }

private:
    mutable std::atomic<int> calls{0};
    mutable std::mutex mutex;
    mutable std::condition_variable released;
    bool open = false;
};

/// "RUN ..." replay text for FakeVerifier.
std::string FakeRun(int64_t score, int level = 0, int character = 0, double seconds = 60.0);

/// A store of one kind with tables of its own: a SQLite file in a fresh folder, or a fresh schema in
/// the PostgreSQL named by CRATEFALL_TEST_POSTGRES (dropped again at the end).
class TestDatabase final {
public:
    explicit TestDatabase(const std::string& kind);
    ~TestDatabase();
    /// False for PostgreSQL when no database was given; the test is then skipped.
    bool Available() const { return !url.empty(); }
    const std::string& Url() const { return url; }
    const std::filesystem::path& Folder() const { return folder; }
    /// PostgreSQL: the schema, also the application name of every connection made with Url().
    const std::string& Schema() const { return schema; }

private:
    std::filesystem::path folder;
    std::string url;
    std::string schema;
};

/// An ApiServer in this process, serving on a free loopback port from a thread of its own.
class LiveServer final {
public:
    LiveServer(const std::string& url, const RunVerifier& verifier, ServerLimits limits = {},
               ApiServer::WallClock now = {});
    ~LiveServer();
    int Port() const { return port; }
    Store& GetStore() { return *store; }

private:
    std::unique_ptr<Store> store;
    std::unique_ptr<ApiServer> api;
    std::thread thread;
    int port = -1;
};

/// The real cratefall-server program, started with `args` plus --listen `listen` (a free port by
/// default); stopped with SIGTERM when destroyed. Its standard error goes to `errors` when given.
class ServerProcess final {
public:
    explicit ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& errors = {},
                           const std::string& listen = "127.0.0.1:0");
    ~ServerProcess();
    /// -1 when the program did not come up.
    int Port() const { return port; }
    /// Sends SIGTERM and waits; the exit status.
    int Stop();

private:
    int pid = -1;
    int port = -1;
};

/// Runs the program with `args` to its end; its exit status and what it wrote to standard error.
int RunProgram(const std::vector<std::string>& args, std::string& errors);

/// A small client of the API for tests.
class Api final {
public:
    explicit Api(int port);
    int Port() const { return port; }
    httplib::Result Get(const std::string& path, const std::string& token = "");
    httplib::Result Post(const std::string& path, const std::string& body, const std::string& token = "",
                         const httplib::Headers& extra = {});
    httplib::Result Put(const std::string& path, const std::string& token, const std::string& body = "");
    /// Registers `name`; the response's JSON ({id, token, name}). Fails the test when refused.
    nlohmann::json Register(const std::string& name);
    /// Submits `replay` under `key`.
    httplib::Result Submit(const std::string& token, const std::string& replay, const std::string& key);
    /// The body of a 200 answer as JSON; fails the test on any other status.
    static nlohmann::json Body(const httplib::Result& r);

private:
    int port;
    httplib::Client client;
};

/// Every backend the store tests run on.
inline const std::vector<std::string> StoreKinds{"sqlite", "postgresql"};

/// Fixture for tests that run once per store kind; skips the PostgreSQL ones when none was given.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    std::unique_ptr<TestDatabase> db;
};

} // namespace server::test
