// The cratefall-server program itself, as an operator starts it.

#include "ServerHarness.hpp"
#include "UnavailableVerifier.hpp"

namespace server::test {
namespace {

using nlohmann::json;

class ProgramTest : public StoreTest {};

TEST_P(ProgramTest, ServesHealthAndRefusesEveryRunWhileReplayChecksAreMissing) {
    ServerProcess program({"--db", db->Url()});
    ASSERT_GT(program.Port(), 0) << "the program did not report its port";
    Api api(program.Port());
    EXPECT_EQ(Api::Body(api.Get("/v1/health"))["status"], "ok");
    const std::string token = api.Register("Ann")["token"];
    const auto r = api.Submit(token, "any replay at all", "k");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    EXPECT_EQ(json::parse(r->body)["error"], UnavailableVerifier::Reason);
    EXPECT_TRUE(Api::Body(api.Get("/v1/leaderboard"))["entries"].empty());
    EXPECT_EQ(program.Stop(), 0) << "SIGTERM stops it cleanly";
}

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
    const auto preflight = client.Options("/v1/runs", {{"Origin", "https://play.example.org"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Idempotency-Key"),
              std::string::npos);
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
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

TEST(ProgramFlags, ADatabaseThatCannotBeOpenedIsSaidAndExitStatus1) {
    std::string errors;
    EXPECT_EQ(RunProgram({"--db", "mysql://x", "--listen", "127.0.0.1:0"}, errors), 1);
    EXPECT_NE(errors.find("sqlite:FILE or postgresql://"), std::string::npos) << errors;
    EXPECT_EQ(RunProgram({"--db", "sqlite:/nonexistent-folder/x.db", "--listen", "127.0.0.1:0"}, errors), 1);
    EXPECT_NE(errors.find("cannot open the database"), std::string::npos) << errors;
}

} // namespace
} // namespace server::test
