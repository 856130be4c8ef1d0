// The API against each store: accounts, runs, boards, replays and achievements over real HTTP.

#include "SecretToken.hpp"
#include "ServerHarness.hpp"
#include "game/services/GPGSIds.hpp"

#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace server::test {
namespace {

using nlohmann::json;

// Checks the API from the client's side, over HTTP to a live server and once for each kind of
// store. A request goes from the client to the server, which takes a run's score from a fake
// verifier and keeps the result in the store; tests read it back through the API or look into the
// store directly. Verifier and clock belong to the fixture and are shared with the server, so they
// must outlive it. Tests set the clock by hand, which decides the day and week a run falls in.
class ApiTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be asked for here
        // before the database is used.
        if (IsSkipped()) {
            return;
        }
        // The server calls this function for the time, so a test that sets `clock` moves the
        // server's time as well. The value is atomic so that it can be read from another thread.
        live = std::make_unique<LiveServer>(db->Url(), verifier, ServerLimits{},
                                            [this] { return clock.load(); });
        api = std::make_unique<Api>(live->Port());
    }
    void TearDown() override {
        // The client goes before the server it talks to. Both resets do nothing when SetUp was
        // skipped.
        api.reset();
        live.reset();
    }

    /// Registers `name` and submits one run of `score`; the token.
    std::string PlayerWith(const std::string& name, int64_t score, int level = 0) {
        const std::string token = api->Register(name)["token"];
        // The key comes from the score, 900 giving "k-900". Callers give their players different
        // scores, because the same replay sent by a second player is refused as a play already
        // counted.
        const auto r = api->Submit(token, FakeRun(score, level), "k-" + std::to_string(score));
        EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
        return token;
    }
    // The query includes its own question mark, as in "?period=week"; empty asks for the board
    // with its defaults.
    json Board(const std::string& query = "") { return Api::Body(api->Get("/v1/leaderboard" + query)); }

    FakeVerifier verifier;
    // Exactly 2921 weeks of 604800 seconds after the epoch, so the value is the start of both a
    // day and a week as the boards count them. The period test builds its dates from that.
    std::atomic<int64_t> clock{1'766'620'800}; // a Thursday, 00:00 UTC
    std::unique_ptr<LiveServer> live;
    std::unique_ptr<Api> api;
};

TEST_P(ApiTest, RegisteringGivesAnIdAndATokenTheStoreKeepsOnlyAsItsHash) {
    const json account = api->Register("Ann");
    const std::string token = account["token"];
    EXPECT_TRUE(SecretToken::LooksLikeToken(token)) << token;
    EXPECT_EQ(account["name"], "Ann");
    EXPECT_EQ(Api::Body(api->Get("/v1/me", token))["id"], account["id"]);

    // The store is asked directly, past the API, with the raw token and then with its hash: only
    // the hash may find the account.
    EXPECT_FALSE(live->GetStore().FindAccount(token)) << "the token itself must not be a key of the store";
    EXPECT_TRUE(live->GetStore().FindAccount(SecretToken::Hash(token)));
    // Only this kind has a store.db in the test's folder whose bytes can be searched for the
    // token.
    if (GetParam() == "sqlite") {
        std::ifstream file(db->Folder() / "store.db", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(bytes.find(token), std::string::npos);
    }
    // Names are not unique: a second Ann is accepted and gets a token of her own.
    EXPECT_NE(api->Register("Ann")["token"], token);
}

TEST_P(ApiTest, NamesAreCleanedAsTheClientCleansThem) {
    // In order: outer blanks go and inner runs become one space; the invisible characters U+202E
    // and U+200B are dropped; 26 letters are cut to the first 16; valid multi-byte characters pass
    // unchanged.
    const struct {
        std::string typed;
        std::string stored;
    } cases[] = {
        {"  Ann \t  Lee  ", "Ann Lee"},
        {"Ev\u202Eil\u200Bname", "Evilname"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOP"},
        {"Zo\xC3\xAB \xF0\x9F\x8E\xAE", "Zo\xC3\xAB \xF0\x9F\x8E\xAE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(api->Register(c.typed)["name"], c.stored) << c.typed;
    }
    // The first name has nothing left once cleaned. The second holds the byte FF, which UTF-8 does
    // not allow; it is written by hand because the JSON library refuses to dump such a string.
    for (const std::string& body :
         {json{{"name", " \u200B "}}.dump(), std::string("{\"name\":\"Zo\xFF\"}")}) {
        const auto refused = api->Post("/v1/accounts", body);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << body;
    }
}

TEST_P(ApiTest, RenamingChangesOnlyTheOwnNameCleanedAndNotTooOften) {
    const std::string ann = PlayerWith("Ann", 900);
    const std::string bob = PlayerWith("Bob", 800);
    // This success already spends one rename of Ann's burst, which the loop further down counts
    // on.
    const auto renamed = api->Put("/v1/me/name", ann, json{{"name", "  Ann \u200B  Lee "}}.dump());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->status, 200) << renamed->body;
    EXPECT_EQ(json::parse(renamed->body)["name"], "Ann Lee");
    EXPECT_EQ(Api::Body(api->Get("/v1/me", ann))["name"], "Ann Lee");
    // The runs were submitted before the rename, so the board has to show the account's present
    // name and not the one a run was sent under.
    const json entries = Board()["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["name"], "Ann Lee");
    EXPECT_EQ(entries[1]["name"], "Bob");

    // Refused, and the name kept: no token or another's, a name with nothing to show, a body that is
    // not a name. None of these spends a rename.
    const struct {
        const char* why;
        std::string token;
        std::string body;
        int status;
    } refused[] = {
        {"no token", "", json{{"name", "Eve"}}.dump(), 401},
        {"a token that does not match", std::string(bob).replace(0, 4, "AAAA"), json{{"name", "Eve"}}.dump(),
         401},
        {"nothing to show", ann, json{{"name", " \u200B "}}.dump(), 400},
        {"no name", ann, json{{"nom", "Eve"}}.dump(), 400},
        {"not JSON", ann, "Eve", 400},
        {"a body over the limit", ann, json{{"name", std::string(20000, 'x')}}.dump(), 413},
    };
    // Each row has a single reason to fail: the 401 rows carry a good name, and the 400 and 413
    // rows carry Ann's valid token.
    for (const auto& c : refused) {
        const auto r = api->Put("/v1/me/name", c.token, c.body);
        ASSERT_TRUE(r) << c.why;
        EXPECT_EQ(r->status, c.status) << c.why << ": " << r->body;
    }
    EXPECT_EQ(Api::Body(api->Get("/v1/me", ann))["name"], "Ann Lee");
    EXPECT_EQ(Api::Body(api->Get("/v1/me", bob))["name"], "Bob");

    // The burst, then 429 with a Retry-After; another account is not held back by it.
    const auto limits = ServerLimits{};
    // Starts at 1 because the first rename above took one from the burst. With a burst of 5 this
    // would make four more, and the next call would be the first one too many. A refused request
    // that had spent a rename would make this loop fail.
    for (int i = 1; i < static_cast<int>(limits.renameBurst); ++i) {
        EXPECT_EQ(api->Put("/v1/me/name", ann, json{{"name", "Ann " + std::to_string(i)}}.dump())->status,
                  200);
    }
    const auto tooOften = api->Put("/v1/me/name", ann, json{{"name", "Ann again"}}.dump());
    ASSERT_TRUE(tooOften);
    EXPECT_EQ(tooOften->status, 429);
    EXPECT_TRUE(tooOften->has_header("Retry-After"));
    EXPECT_NE(Api::Body(api->Get("/v1/me", ann))["name"], "Ann again");
    // Bob has not renamed yet, so this passes only if the allowance is counted per account.
    EXPECT_EQ(api->Put("/v1/me/name", bob, json{{"name", "Robert"}}.dump())->status, 200);
}

TEST_P(ApiTest, TheRecordedScoreIsThePlaybacksNeverTheClients) {
    const std::string token = api->Register("Ann")["token"];
    // The client claims a score in every place it could; only the replay's playback counts.
    const auto r = api->Post("/v1/runs?score=999999", FakeRun(1234, 2, 3, 95.5), token,
                             {{"Idempotency-Key", "run-1"}, {"X-Score", "999999"}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    // The score, level and character must be those given to FakeRun. The claimed 999999 may appear
    // neither in this answer nor on the board.
    const json run = json::parse(r->body);
    EXPECT_EQ(run["score"], 1234);
    EXPECT_EQ(run["level"], 2);
    EXPECT_EQ(run["character"], 3);
    // The client sent no achievement; the server grants it from the run and reports it in the same
    // answer.
    EXPECT_EQ(run["achievements"], json::array({game::GPGSIds::achievement_this_is_too_easy}));
    const json entries = Board()["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["score"], 1234);
    EXPECT_EQ(entries[0]["name"], "Ann");
    EXPECT_EQ(entries[0]["rank"], 1);
}

TEST_P(ApiTest, ARetriedSubmissionCountsOnce) {
    const std::string token = api->Register("Ann")["token"];
    const auto first = api->Submit(token, FakeRun(500), "same-key");
    const auto retry = api->Submit(token, FakeRun(500), "same-key");
    ASSERT_TRUE(first && retry);
    // 201 says that a run was made and 200 that the key was known already. The retry gets the
    // first run's id, so a client that missed the first answer loses nothing.
    EXPECT_EQ(first->status, 201);
    EXPECT_EQ(retry->status, 200);
    EXPECT_EQ(json::parse(retry->body)["duplicate"], true);
    EXPECT_EQ(json::parse(retry->body)["run"], json::parse(first->body)["run"]);
    EXPECT_EQ(verifier.Calls(), 1) << "a retry must not be played back again";
    // Two recordings racing on one key (two server processes) still make one run.
    const NewRun again{
        json::parse(first->body)["run"], "same-key", 0, 0, 500, 60, clock, FakeRun(500), "another", {}};
    const auto account = live->GetStore().FindAccount(SecretToken::Hash(token));
    // The run above was built with account 0. It needs the real account here, or the store would
    // not see the same player's key twice.
    NewRun race = again;
    race.accountId = account->id;
    // Calling the store directly leaves out the API's own look at the key, as when two processes
    // have both passed it. The store itself must then report the duplicate, even under a new run
    // id.
    EXPECT_TRUE(live->GetStore().RecordRun(SecretToken::NewId(), race).duplicate);
    EXPECT_EQ(Board()["entries"].size(), 1u);
}

TEST_P(ApiTest, OnePlayCountsOnceWhoeverSendsItAgain) {
    const std::string ann = api->Register("Ann")["token"];
    const std::string bob = api->Register("Bob")["token"];
    ASSERT_EQ(api->Submit(ann, FakeRun(5000), "first")->status, 201);
    const std::string run = Board()["entries"][0]["run"];
    // Fetched without a token: replays on the board are open to everybody, which is how Bob can
    // get hold of Ann's.
    const std::string replay = api->Get("/v1/runs/" + run + "/replay")->body;
    // Ann under a new key, and Bob with the file fetched from the board: neither is a new run.
    for (const auto& [token, key] : {std::pair{ann, "second"}, std::pair{bob, "stolen"}}) {
        // A new key gets past the retry rule, so the replay itself has to be recognised. The
        // answer is 409 for Ann as well as for Bob, and the play stays with whoever sent it first.
        const auto r = api->Submit(token, replay, key);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 409) << r->body;
    }
    const json entries = Board()["entries"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["name"], "Ann");
}

TEST_P(ApiTest, ARunThatDoesNotVerifyIsRefusedWithItsReasonAndNotRecorded) {
    const std::string token = api->Register("Ann")["token"];
    const auto r = api->Submit(token, "edited inputs", "k");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
    // The verifier's reason is handed on to the client as the error text.
    EXPECT_EQ(json::parse(r->body)["error"], "not a replay");
    EXPECT_TRUE(Board()["entries"].empty());
}

TEST_P(ApiTest, BoardsRankEachPlayersBestRunPerPeriodAndLevel) {
    const std::string ann = api->Register("Ann")["token"];
    const std::string bob = api->Register("Bob")["token"];
    const std::string cy = api->Register("Cy")["token"];
    const int64_t thursday = clock;
    // Moves back to the Thursday before, whose week ends just as the starting one begins.
    clock = thursday - 7 * 86400;
    api->Submit(ann, FakeRun(9000, 1), "a1"); // the week before: only on the all-time board
    clock = thursday + 2 * 86400 + 3600;      // Saturday, same week
    api->Submit(bob, FakeRun(300, 0), "b1");
    api->Submit(ann, FakeRun(200, 0), "a2");
    clock = thursday + 3 * 86400 + 3600; // Sunday
    // Cy's 300 was made on level 2 and Bob's on level 0, so they are different plays with equal
    // scores.
    api->Submit(cy, FakeRun(300, 2), "c1");
    api->Submit(bob, FakeRun(100, 0), "b2"); // not Bob's best

    const auto names = [](const json& board) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const auto& e : board["entries"]) {
            out.emplace_back(e["name"], e["rank"]);
        }
        return out;
    };
    using Rows = std::vector<std::pair<std::string, int64_t>>;
    // Over all time Ann has 9000, and Bob and Cy have 300 each, so the ranks are 1, 2, 2.
    EXPECT_EQ(names(Board()), (Rows{{"Ann", 1}, {"Bob", 2}, {"Cy", 2}}));
    // Ann's 9000 is out of this week, which leaves her 200 behind the two scores of 300. A shared
    // first rank is followed by 3, not 2.
    EXPECT_EQ(names(Board("?period=week")), (Rows{{"Bob", 1}, {"Cy", 1}, {"Ann", 3}}));
    // It is Sunday now, so Bob's 300 from Saturday does not count and his 100 does, behind Cy's
    // 300.
    EXPECT_EQ(names(Board("?period=day")), (Rows{{"Cy", 1}, {"Bob", 2}}));
    EXPECT_EQ(names(Board("?level=0")), (Rows{{"Bob", 1}, {"Ann", 2}}));
    EXPECT_EQ(names(Board("?level=1&period=week")), Rows{});
    EXPECT_EQ(names(Board("?limit=1")), (Rows{{"Ann", 1}}));
    // Ten seconds into the next week, which is enough to empty the weekly board.
    clock = thursday + 7 * 86400 + 10; // next Thursday: a new week
    EXPECT_EQ(names(Board("?period=week")), Rows{});

    // The order over all time is Ann, Bob, Cy. One row above Cy is Bob and nobody is below, so the
    // page has two rows.
    const json around = Api::Body(api->Get("/v1/leaderboard/around-me?span=1", cy));
    ASSERT_EQ(around["entries"].size(), 2u);
    EXPECT_EQ(around["entries"][0]["name"], "Bob");
    EXPECT_EQ(around["entries"][1]["you"], true);
    // Values out of range or unreadable are refused rather than replaced by a default or by the
    // nearest allowed one.
    for (const char* bad : {"?period=year", "?level=-1", "?level=x", "?limit=0", "?limit=100000"}) {
        const auto r = api->Get(std::string("/v1/leaderboard") + bad);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
}

TEST_P(ApiTest, ThePageAroundThePlayerHoldsTheRowsAboveAndBelowInBoardOrder) {
    // Seven players, two of them level on 700 (Cid first, by the earlier run); each run a second apart.
    const std::pair<const char*, int64_t> players[] = {{"Ann", 900}, {"Bea", 800}, {"Cid", 700}, {"Dot", 700},
                                                       {"Eve", 600}, {"Fay", 500}, {"Gus", 400}};
    std::map<std::string, std::string> tokens;
    double seconds = 60.0;
    for (const auto& [name, score] : players) {
        tokens[name] = api->Register(name)["token"];
        // Runs with equal scores are ordered by time, so this second is what puts Cid before Dot.
        clock += 1;
        seconds += 1.0; // the two runs of 700 are two plays
        const auto r = api->Submit(tokens[name], FakeRun(score, 0, 0, seconds), name);
        ASSERT_TRUE(r && r->status == 201) << name << (r ? r->body : " no answer");
    }
    tokens["Hal"] = api->Register("Hal")["token"]; // no run yet

    using Rows = std::vector<std::tuple<std::string, int64_t, bool>>;
    // Keeps the name, the rank and the mark for the asking player. A name missing from `tokens`
    // would be added with an empty token, so every player asked for must be registered first.
    const auto page = [&](const std::string& who, const std::string& query) {
        const json body = Api::Body(api->Get("/v1/leaderboard/around-me?" + query, tokens[who]));
        Rows rows;
        for (const json& e : body["entries"]) {
            rows.emplace_back(e["name"], e["rank"], e["you"]);
        }
        return rows;
    };
    // A rank is one more than the number of players with a higher score. Cid and Dot both have two
    // above them and share 3; Eve has four above her and gets 5. A span counts rows and not ranks,
    // so Cid takes up one of Dot's rows above.
    const struct {
        const char* who;
        const char* query;
        Rows rows;
    } cases[] = {
        // In the middle: as many above as below, equal scores sharing their rank on both sides.
        {"Dot",
         "span=2",
         {{"Bea", 2, false}, {"Cid", 3, false}, {"Dot", 3, true}, {"Eve", 5, false}, {"Fay", 6, false}}},
        {"Cid", "span=1", {{"Bea", 2, false}, {"Cid", 3, true}, {"Dot", 3, false}}},
        {"Eve", "span=1", {{"Dot", 3, false}, {"Eve", 5, true}, {"Fay", 6, false}}},
        // At either end of the board the page is cut short there, not shifted.
        {"Ann", "span=2", {{"Ann", 1, true}, {"Bea", 2, false}, {"Cid", 3, false}}},
        {"Gus", "span=2", {{"Eve", 5, false}, {"Fay", 6, false}, {"Gus", 7, true}}},
        {"Gus",
         "span=25",
         {{"Ann", 1, false},
          {"Bea", 2, false},
          {"Cid", 3, false},
          {"Dot", 3, false},
          {"Eve", 5, false},
          {"Fay", 6, false},
          {"Gus", 7, true}}},
        // Only the player's row, still with its rank behind a tie.
        {"Dot", "span=0", {{"Dot", 3, true}}},
        // Five rows each side unless asked.
        {"Ann",
         "",
         {{"Ann", 1, true},
          {"Bea", 2, false},
          {"Cid", 3, false},
          {"Dot", 3, false},
          {"Eve", 5, false},
          {"Fay", 6, false}}},
        // No run of the player's: nothing to centre on.
        {"Hal", "span=2", {}},
        // Another board: only the players on it.
        {"Dot", "span=2&period=day&level=1", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page(c.who, c.query), c.rows) << c.who << " " << c.query;
    }
    // The ends of the range are tried from outside: 0 and 25 are accepted in the cases above, -1
    // and 26 are not.
    for (const char* bad : {"span=-1", "span=26", "span=x"}) {
        const auto r = api->Get(std::string("/v1/leaderboard/around-me?") + bad, tokens["Dot"]);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << bad;
    }
}

TEST_P(ApiTest, AnEntrysReplayComesBackByteForByte) {
    const std::string token = api->Register("Ann")["token"];
    std::string replay = FakeRun(700);
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The 16 are the 15 bytes written here and the literal's closing zero, so the replay has
    // zero bytes both inside and at its end.
    replay += std::string("\0\x01\xff binary tail", 16);
    ASSERT_EQ(api->Submit(token, replay, "k")->status, 201);
    const std::string run = Board()["entries"][0]["run"];
    const auto r = api->Get("/v1/runs/" + run + "/replay");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, replay);
    // A new id has the right form but belongs to no run, so this is the answer for a missing run
    // and not for a malformed id.
    EXPECT_EQ(api->Get("/v1/runs/" + SecretToken::NewId() + "/replay")->status, 404);
}

TEST_P(ApiTest, AchievementsUnlockForTheirOwnerOnlyAndScoreOnesOnlyFromVerifiedRuns) {
    const std::string ann = api->Register("Ann")["token"];
    const std::string bob = api->Register("Bob")["token"];
    const std::string path = std::string("/v1/achievements/") + game::GPGSIds::achievement_back_to_work;
    EXPECT_EQ(Api::Body(api->Put(path, ann))["newlyUnlocked"], true);
    // Unlocking again is no error; the answer just says that nothing new happened.
    EXPECT_EQ(Api::Body(api->Put(path, ann))["newlyUnlocked"], false);
    // This achievement exists but has to be earned by a run, so asking for it gives 403, while an
    // id nobody knows gives 404.
    EXPECT_EQ(
        api->Put(std::string("/v1/achievements/") + game::GPGSIds::achievement_100000_club, ann)->status,
        403);
    EXPECT_EQ(api->Put("/v1/achievements/no_such_thing", ann)->status, 404);
    // The score of 0 earns the second achievement expected below, this time through a verified
    // run.
    ASSERT_EQ(api->Submit(ann, FakeRun(0), "zero")->status, 201);

    const json mine = Api::Body(api->Get("/v1/achievements", ann))["achievements"];
    std::vector<std::string> ids;
    for (const auto& a : mine) {
        ids.push_back(a["id"]);
    }
    // Sorting makes the comparison independent of the order the server lists them in. The expected
    // ids must therefore be written in sorted order too.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{game::GPGSIds::achievement_back_to_work,
                                             game::GPGSIds::achievement_zero_hero}));
    EXPECT_TRUE(Api::Body(api->Get("/v1/achievements", bob))["achievements"].empty());
}

TEST_P(ApiTest, ATokenThatDoesNotMatchGetsNothing) {
    const std::string ann = api->Register("Ann")["token"];
    ASSERT_EQ(api->Submit(ann, FakeRun(10), "k")->status, 201);
    std::string wrong = ann;
    // Changes one character to another that is sure to differ, so the token keeps its form and
    // length and fails only because no account has it.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    // Ann's hash is in the list because it is what the store keeps: knowing the stored value must
    // not be enough to sign in. The last entry must be treated as plain text and not as part of a
    // query.
    const std::string tokens[] = {"", wrong, "not-a-token", SecretToken::Hash(ann), ann + "0", "' OR 1=1 --"};
    for (const std::string& t : tokens) {
        for (const char* path : {"/v1/me", "/v1/achievements", "/v1/leaderboard/around-me"}) {
            const auto r = api->Get(path, t);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << path << " with " << t;
            // Even the text of a refusal must not give away the name of an account.
            EXPECT_EQ(r->body.find("Ann"), std::string::npos);
        }
        EXPECT_EQ(api->Submit(t, FakeRun(5), "k2")->status, 401) << t;
    }
    // Still only Ann's run: none of the refused submissions was recorded.
    EXPECT_EQ(Board()["entries"].size(), 1u);
}

TEST_P(ApiTest, HealthAnswersWhileTheStoreIsReachableAndMetricsCount) {
    EXPECT_EQ(Api::Body(api->Get("/v1/health"))["status"], "ok");
    const std::string token = api->Register("Ann")["token"];
    api->Submit(token, FakeRun(10), "ok");
    api->Submit(token, "forged", "bad");
    const json m = Api::Body(api->Get("/v1/metrics"));
    // The health check, the registration and the two submissions make four. More are allowed, as
    // the metrics request may count itself.
    EXPECT_GE(m["requests"]["total"].get<int>(), 4);
    EXPECT_EQ(m["verifications"]["verified"], 1);
    EXPECT_EQ(m["verifications"]["refused"], 1);
    // Both submissions have been answered by now, and an answer comes after the verification, so
    // nothing can still be queued.
    EXPECT_EQ(m["verificationQueue"], 0);
    EXPECT_TRUE(m["latencyMs"].contains("p99"));
}

// Runs every test above once for each kind in StoreKinds and puts the kind into the test's name.
// GoogleTest accepts only letters, digits and underscores there, so a new kind must keep to them.
INSTANTIATE_TEST_SUITE_P(Stores, ApiTest, ::testing::ValuesIn(StoreKinds),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace server::test
