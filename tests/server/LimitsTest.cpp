// Every limit the server puts on outside input, each refused with a clear status and reason.

#include "RateLimiter.hpp"
#include "ServerHarness.hpp"
#include "VerifierPool.hpp"

#include <future>

namespace server::test {
namespace {

using nlohmann::json;

// Pushes a live server past one limit at a time, with a fake verifier behind it, and checks the
// status and error text of each refusal. A table pairs a set of limits with a lambda that makes
// the requests; one parameterized test registers an account, runs the lambda and compares its last
// answer with the row. Limits start from small sizes, so short bodies cross them, and a row
// changes just the fields it needs. Two further tests go below HTTP, to the verifier pool and to
// the rate limiter, the latter with its times passed in.
ServerLimits Small() {
    ServerLimits l;
    l.maxRequestBytes = 256;
    l.maxReplayBytes = 1024;
    l.maxRunSeconds = 600;
    return l;
}

struct LimitCase {
    const char* name;
    ServerLimits limits;
    /// Makes requests with a fresh account's token; returns the last answer.
    std::function<httplib::Result(Api&, const std::string& token, FakeVerifier&)> act;
    int status;
    const char* reason; ///< A piece of the "error" text.
};

class LimitsTest : public ::testing::TestWithParam<LimitCase> {};

// The account is registered under the row's own limits, so that request already counts when `act`
// starts. The verifier and the database are declared before the server and therefore outlive it.
TEST_P(LimitsTest, IsRefusedWithItsStatusAndReason) {
    const LimitCase& c = GetParam();
    TestDatabase db("sqlite");
    FakeVerifier verifier;
    LiveServer live(db.Url(), verifier, c.limits);
    Api api(live.Port());
    const std::string token = api.Register("Ann")["token"];
    const auto r = c.act(api, token, verifier);
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->status, c.status) << r->body;
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so the next
    // check fails and prints the body instead of throwing.
    const json body = json::parse(r->body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("error")) << r->body;
    EXPECT_NE(body["error"].get<std::string>().find(c.reason), std::string::npos) << body["error"];
    verifier.Release();
}

// `change` runs after the small defaults are set, so a row that sets only `submitBurst` still has
// the 1024-byte replay limit.
ServerLimits With(const std::function<void(ServerLimits&)>& change) {
    ServerLimits l = Small();
    change(l);
    return l;
}

const LimitCase Cases[] = {
    {"JsonBodyTooLarge", Small(),
     [](Api& api, const std::string&, FakeVerifier&) {
         // The body comes to 311 bytes: over the 256 for JSON but under the 1024 for replays, so
         // only the smaller limit can refuse it.
         return api.Post("/v1/accounts", json{{"name", std::string(300, 'x')}}.dump());
     },
     413, "larger than 256 bytes"},
    {"ReplayTooLarge", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) {
         // The spaces alone stay under 1024, so the row needs the fake run to add at least 25
         // bytes.
         return api.Submit(t, FakeRun(1) + std::string(1000, ' '), "k");
     },
     413, "a replay may have 1024"},
    {"BodyBeyondAnyLimit", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Submit(t, std::string(5000, 'x'), "k"); },
     413, "larger than 1024 bytes"},
    {"RunTooLong", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Submit(t, FakeRun(1, 0, 0, 601), "k"); },
     422, "longer than 600 seconds"},
    {"EmptyReplay", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Submit(t, "", "k"); }, 400, "no replay"},
    {"MissingIdempotencyKey", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Post("/v1/runs", FakeRun(1), t); }, 400,
     "Idempotency-Key"},
    {"OddIdempotencyKey", Small(),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Submit(t, FakeRun(1), "a b'"); }, 400,
     "Idempotency-Key"},
    {"MalformedJson", Small(),
     [](Api& api, const std::string&, FakeVerifier&) { return api.Post("/v1/accounts", "{\"name\":"); }, 400,
     "JSON object"},
    {"UnknownPath", Small(),
     [](Api& api, const std::string&, FakeVerifier&) { return api.Get("/v1/nothing"); }, 404, "no such path"},
    {"AddressRate", With([](ServerLimits& l) { l.addressRate = 0.001, l.addressBurst = 4; }),
     [](Api& api, const std::string&, FakeVerifier&) {
         httplib::Result last = api.Get("/v1/leaderboard");
         // The refill of 0.001 is negligible here, so the burst of 4 runs out well within these
         // nine requests. The loop ends early on the first 429 or on a lost connection.
         for (int i = 0; i < 8 && last && last->status != 429; ++i) {
             last = api.Get("/v1/leaderboard");
         }
         return last;
     },
     429, "too many requests from this address"},
    {"RegistrationsPerAddress",
     With([](ServerLimits& l) { l.registerPerMinute = 0.001, l.registerBurst = 1; }),
     [](Api& api, const std::string&, FakeVerifier&) {
         // Ann's registration in the test body has used the burst of 1, so this second one is
         // refused.
         return api.Post("/v1/accounts", json{{"name", "Bob"}}.dump());
     },
     429, "too many new accounts"},
    {"RunsPerAccount", With([](ServerLimits& l) { l.submitPerMinute = 0.001, l.submitBurst = 2; }),
     [](Api& api, const std::string& t, FakeVerifier&) {
         api.Submit(t, FakeRun(1), "a");
         api.Submit(t, FakeRun(2), "b");
         return api.Submit(t, FakeRun(3), "c");
     },
     429, "too many runs from this account"},
    {"VerificationQueueFull", With([](ServerLimits& l) { l.verifyWorkers = 1, l.verifyQueue = 1; }),
     [](Api& api, const std::string& t, FakeVerifier& verifier) {
         // One run holds the only worker and a second waits in the queue: a third finds it full.
         std::vector<std::future<httplib::Result>> held;
         // A submission blocks until it is answered, so each held run needs a thread, with its own
         // client built from the copied port.
         for (const char* key : {"h1", "h2"}) {
             const int port = api.Port();
             held.push_back(
                 std::async(std::launch::async, [port, t, key] { return Api(port).Submit(t, "HOLD", key); }));
             // The pause lets h1 reach the worker before h2 arrives; sent together, both could
             // compete for the single queue place.
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
         }
         auto refused = api.Submit(t, "HOLD", "h3");
         // This must come before `held` is destroyed: a future from `std::async` waits for its
         // thread in its destructor, and those threads wait for the held runs.
         verifier.Release();
         return refused;
     },
     503, "too many runs are waiting"},
    {"VerificationTimeLimit", With([](ServerLimits& l) { l.verifyTimeout = std::chrono::milliseconds(200); }),
     [](Api& api, const std::string& t, FakeVerifier& verifier) {
         // The answer is awaited before the release, so it is the 200 ms limit that has to end the
         // request.
         auto r = api.Submit(t, "STUCK", "slow");
         verifier.Release();
         return r;
     },
     503, "took too long"},
    {"VerificationKilledAtItsDeadline",
     With([](ServerLimits& l) { l.verifyTimeout = std::chrono::milliseconds(200); }),
     [](Api& api, const std::string& t, FakeVerifier&) { return api.Submit(t, "LATE", "late"); }, 503,
     "took too long"},
};

INSTANTIATE_TEST_SUITE_P(Limits, LimitsTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both runs share one deadline and there is one worker, so the second run is still queued when its
// time is up. A single verifier call shows that it was refused without being played.
TEST(VerifierPool, ARunWhoseDeadlinePassedInTheQueueIsRefusedWithoutPlaying) {
    FakeVerifier verifier;
    VerifierPool pool(verifier, 1, 4);
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    auto holding = pool.Submit("HOLD", VerifyLimits{600, soon});
    auto waiting = pool.Submit(FakeRun(5), VerifyLimits{600, soon});
    ASSERT_TRUE(holding && waiting);
    EXPECT_EQ(waiting->get().reason, VerifierPool::TimedOut);
    EXPECT_EQ(verifier.Calls(), 1);
}

TEST(RateLimiter, RefillsAtItsRateUpToItsBurstPerKey) {
    RateLimiter limiter(2.0, 3.0);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.Allow("a", t0));
    }
    EXPECT_FALSE(limiter.Allow("a", t0));
    EXPECT_TRUE(limiter.Allow("b", t0)) << "each key has its own bucket";
    // Half a second at 2 per second refills exactly one request, so the next one at the same
    // instant is refused.
    EXPECT_TRUE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
    EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
    // An hour would refill about 7200 requests, but the bucket holds 3, so the fourth is refused.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(limiter.Allow("a", t0 + std::chrono::hours(1)));
    }
    EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::hours(1))) << "never more than the burst";
}

} // namespace
} // namespace server::test
