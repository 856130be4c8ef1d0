// The cratefall-server program itself, as an operator starts it.

#include "ServerHarness.hpp"

#include <fstream>
#include <iterator>
#include <pqxx/pqxx>

namespace server::test {
namespace {

using nlohmann::json;

// Starts the server's executable as a separate process and checks what shows from outside: HTTP
// answers, the log, the exit status and the error lines. The parameterized tests run for each
// store kind on the fixture's database, and two of them skip themselves unless it is PostgreSQL.
// The flag tests do without the fixture: those that expect a failed start run the program to its
// end and read its errors, while the CORS test talks to a running one.
class ProgramTest : public StoreTest {};

TEST_P(ProgramTest, ServesHealthAndRefusesAFileThatIsNotAReplay) {
    ServerProcess program({"--db", db->Url()});
    ASSERT_GT(program.Port(), 0) << "the program did not report its port";
    Api api(program.Port());
    EXPECT_EQ(Api::Body(api.Get("/v1/health"))["status"], "ok");
    const std::string token = api.Register("Ann")["token"];
    const auto r = api.Submit(token, "any replay at all", "k");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_EQ(json::parse(r->body)["error"], "not a replay file");
    EXPECT_TRUE(Api::Body(api.Get("/v1/leaderboard"))["entries"].empty());
    EXPECT_EQ(program.Stop(), 0) << "SIGTERM stops it cleanly";
}

// The token issued by one process is accepted by the other, so accounts have to be looked up in
// the shared store and not in a process's own memory.
TEST_P(ProgramTest, TwoProcessesShareOneStore) {
    if (GetParam() != "postgresql") {
        GTEST_SKIP() << "one SQLite file serves one process";
    }
    ServerProcess a({"--db", db->Url()});
    ServerProcess b({"--db", db->Url()});
    ASSERT_GT(a.Port(), 0);
    ASSERT_GT(b.Port(), 0);
    const std::string token = Api(a.Port()).Register("Ann")["token"];
    EXPECT_EQ(Api::Body(Api(b.Port()).Get("/v1/me", token))["name"], "Ann");
}

TEST_P(ProgramTest, ItsLogHoldsNoSecretEvenWhenTheStoreFails) {
    if (GetParam() != "postgresql") {
        GTEST_SKIP() << "a failing store is made by dropping a PostgreSQL table";
    }
    const auto log = db->Folder() / "stderr.txt";
    ServerProcess program({"--db", db->Url()}, log);
    ASSERT_GT(program.Port(), 0);
    Api api(program.Port());
    const std::string token = api.Register("Ann")["token"];
    {
        pqxx::connection admin(db->Url());
        // A nontransaction applies the statement at once, with no commit, so the table is gone
        // before the request below.
        pqxx::nontransaction tx(admin);
        tx.exec("DROP TABLE achievements");
    }
    // The token is also put in the query string, so a log line that copied the full URL would be
    // caught by the search below.
    const auto failed = api.Get("/v1/achievements?token=" + token, token);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(failed->body.find("achievements"), std::string::npos)
        << "the database's reason is for the log only";
    // The process is stopped before its log is read, so that nothing is still being written.
    program.Stop();

    std::ifstream in(log);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Finding the failure line first proves the log was captured; otherwise the searches for
    // secrets would pass on an empty file.
    EXPECT_NE(text.find("GET /v1/achievements failed"), std::string::npos) << text;
    const std::string url = std::getenv("CRATEFALL_TEST_POSTGRES");
    const std::string password = url.substr(url.find(':', 13) + 1, url.find('@') - url.find(':', 13) - 1);
    for (const std::string& secret : {token, password}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ProgramTest, ::testing::ValuesIn(StoreKinds),
                         [](const auto& info) { return info.param; });

TEST(ProgramFlags, OnlyTheAllowedOriginGetsCorsHeaders) {
    TestDatabase db("sqlite");
    ServerProcess program({"--db", db.Url(), "--allow-origin", "https://play.example.org"});
    ASSERT_GT(program.Port(), 0);
    httplib::Client client("127.0.0.1", program.Port());
    const auto allowed = client.Get("/v1/leaderboard", {{"Origin", "https://play.example.org"}});
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->get_header_value("Access-Control-Allow-Origin"), "https://play.example.org");
    // Browser scripts can read this header on a cross-origin answer only when it is exposed.
    EXPECT_EQ(allowed->get_header_value("Access-Control-Expose-Headers"), "Retry-After");
    // A browser sends this OPTIONS request before a cross-origin POST with a custom header, and
    // holds the POST back unless Idempotency-Key is allowed.
    const auto preflight = client.Options("/v1/runs", {{"Origin", "https://play.example.org"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Idempotency-Key"),
              std::string::npos);
    // Another origin still gets an answer, but without the header a browser keeps it from the
    // page's script.
    const auto other = client.Get("/v1/leaderboard", {{"Origin", "https://evil.example"}});
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->has_header("Access-Control-Allow-Origin"));
}

TEST(ProgramFlags, AWrongFlagIsOneLineAndExitStatus2) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--db", "sqlite:x.db", "--port", "80"}, "unknown option --port"},
        {{"--listen", "localhost", "--db", "sqlite:x.db"}, "bad value for --listen"},
        {{"--listen", "127.0.0.1:99999", "--db", "sqlite:x.db"}, "bad value for --listen"},
        {{"--db"}, "--db needs a value"},
        {{"--listen", "127.0.0.1:0"}, "--db is required"},
        {{"--db", "sqlite:x.db", "--verify-workers", "0"}, "bad value for --verify-workers"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(RunProgram(c.args, errors), 2) << c.says;
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
        // Exactly one newline means the message stands alone, with no usage text after it.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

// The flags are well formed here, so the status is 1 rather than the 2 of a wrong flag. The first
// URL has an unsupported scheme, the second a folder that does not exist.
TEST(ProgramFlags, ADatabaseThatCannotBeOpenedIsSaidAndExitStatus1) {
    std::string errors;
    EXPECT_EQ(RunProgram({"--db", "mysql://x", "--listen", "127.0.0.1:0"}, errors), 1);
    EXPECT_NE(errors.find("sqlite:FILE or postgresql://"), std::string::npos) << errors;
    EXPECT_EQ(RunProgram({"--db", "sqlite:/nonexistent-folder/x.db", "--listen", "127.0.0.1:0"}, errors), 1);
    EXPECT_NE(errors.find("cannot open the database"), std::string::npos) << errors;
}

} // namespace
} // namespace server::test
