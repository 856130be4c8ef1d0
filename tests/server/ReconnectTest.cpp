// A server keeps going when its PostgreSQL connections are cut (the database restarted).

#include "ServerHarness.hpp"

#include <pqxx/pqxx>

namespace server::test {
namespace {

class ReconnectTest : public StoreTest {};

TEST_P(ReconnectTest, ConnectionsCutByTheDatabaseAreReplaced) {
    if (GetParam() != "postgresql") {
        GTEST_SKIP() << "only PostgreSQL connections can be cut from outside";
    }
    FakeVerifier verifier;
    LiveServer live(db->Url(), verifier);
    Api api(live.Port());
    const std::string token = api.Register("Ann")["token"];
    {
        pqxx::connection admin(std::getenv("CRATEFALL_TEST_POSTGRES"));
        pqxx::nontransaction tx(admin);
        // The server's connections, and no other test's: they carry this test's schema as their name.
        const pqxx::result cut = tx.exec_params(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = $1",
            db->Schema());
        ASSERT_FALSE(cut.empty());
    }
    EXPECT_EQ(Api::Body(api.Get("/v1/health"))["status"], "ok");
    EXPECT_EQ(Api::Body(api.Get("/v1/me", token))["name"], "Ann");
    const auto r = api.Submit(token, FakeRun(42), "after-cut");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 201) << r->body;
}

INSTANTIATE_TEST_SUITE_P(Stores, ReconnectTest, ::testing::ValuesIn(StoreKinds),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace server::test
