// Runs recorded by the real game, checked by the server playing them back: each in a child process
// of the server's own program, the score it records the one that playback computed. Forged copies
// are refused, each with its reason, and a child that fails or overruns never passes a run.

#include "CheckClock.hpp"
#include "ChildVerifier.hpp"
#include "PlaybackCheck.hpp"
#include "ServerHarness.hpp"
#include "VerdictLine.hpp"
#include "game/replay/ReplayFile.hpp"

#include <csignal>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <thread>

namespace server::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string Encoded(const game::ReplayData& run) {
    const std::vector<uint8_t> bytes = game::ReplayFile::Encode(run);
    return {bytes.begin(), bytes.end()};
}

// Copies of a genuine run, each forged one way, with what the server answers and a part of the reason.
struct Forgery {
    const char* name;
    std::function<std::string(game::ReplayData)> forge;
    int status;
    const char* reason; // found in the refusal
};

const std::vector<Forgery>& Forgeries() {
    static const std::vector<Forgery> cases = {
        {"a move button let go half a second later",
         [](game::ReplayData r) {
             auto release = std::find_if(r.events.begin() + static_cast<std::ptrdiff_t>(r.events.size() / 2),
                                         r.events.end(), [&r](const game::ReplayEvent& e) {
                                             return e.kind == game::ReplayEventKind::Click &&
                                                    r.controls[e.arg].find("Move") != std::string::npos;
                                         });
             EXPECT_NE(release, r.events.end());
             release->frame += 30;
             std::stable_sort(
                 r.events.begin(), r.events.end(),
                 [](const game::ReplayEvent& a, const game::ReplayEvent& b) { return a.frame < b.frame; });
             return Encoded(r);
         },
         422, "the run went apart at frame "},
        {"the score field raised",
         [](game::ReplayData r) {
             r.finalScore += 10000;
             return Encoded(r);
         },
         422, PlaybackCheck::WrongScore},
        {"the score field lowered",
         [](game::ReplayData r) {
             r.finalScore -= 10;
             return Encoded(r);
         },
         422, PlaybackCheck::WrongScore},
        {"another random state",
         [](game::ReplayData r) {
             // A word from the middle of the generator's state (the first one counts by one bit only).
             std::istringstream in(r.header.randomState);
             std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
             EXPECT_GT(words.size(), 300u);
             words[300] = words[300] == "12345" ? "54321" : "12345";
             std::string state;
             for (const std::string& w : words) {
                 state += (state.empty() ? "" : " ") + w;
             }
             r.header.randomState = state;
             return Encoded(r);
         },
         422, "the run went apart at frame "},
        // The seed only labels the session (the run starts from the random state): the copy is the
        // same play as the one on the board, which counts once.
        {"another seed",
         [](game::ReplayData r) {
             r.header.seed += 1;
             return Encoded(r);
         },
         409, "submitted before"},
        {"a truncated file",
         [](game::ReplayData r) {
             const std::string bytes = Encoded(r);
             return bytes.substr(0, bytes.size() / 2);
         },
         422, "truncated"},
        {"a level this game does not have",
         [](game::ReplayData r) {
             r.header.level = 9;
             return Encoded(r);
         },
         422, "a level this game does not have"},
        {"frames of no time at all added by the million",
         [](game::ReplayData r) {
             r.frameBits.insert(r.frameBits.end(), 1'000'000, 0u);
             return Encoded(r);
         },
         422, PlaybackCheck::TooManyFrames},
        {"a character this game does not have",
         [](game::ReplayData r) {
             r.header.character = 40;
             return Encoded(r);
         },
         422, "a character this game does not have"},
    };
    return cases;
}

class VerifyTest : public ::testing::Test {
protected:
    // One autoplayed run of two and a half minutes, recorded by the game's own program, for every test here.
    static void SetUpTestSuite() {
        folder = new fs::path(fs::temp_directory_path() / ("cratefall-verify-" + std::to_string(getpid())));
        fs::remove_all(*folder);
        fs::create_directories(*folder / "data");
        const std::string cmd = std::string(CRATEFALL_BINARY) +
                                " --headless --autoplay --seed 3 --seconds 150 --data-dir " +
                                (*folder / "data").string() + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        recorded = new std::string(ReadFile(*folder / "data" / "replays" / "last-Game.cfreplay"));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder);
        delete folder;
        delete recorded;
    }
    void SetUp() override {
        ASSERT_FALSE(recorded->empty());
        std::string error;
        ASSERT_TRUE(game::ReplayFile::Decode(
            std::span(reinterpret_cast<const uint8_t*>(recorded->data()), recorded->size()), run, error))
            << error;
    }
    static VerifyLimits Within(double maxRunSeconds = 3600.0) {
        return {maxRunSeconds, std::chrono::steady_clock::now() + std::chrono::seconds(20)};
    }

    static fs::path* folder;
    static std::string* recorded;
    game::ReplayData run;
};

fs::path* VerifyTest::folder = nullptr;
std::string* VerifyTest::recorded = nullptr;

// The checks that go through a real server process, once on each store.
class VerifyStoreTest : public VerifyTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        VerifyTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        db = std::make_unique<TestDatabase>(GetParam());
        if (!db->Available()) {
            GTEST_SKIP()
                << "no PostgreSQL for this run: CRATEFALL_TEST_POSTGRES is not set (scripts/test sets it)";
        }
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(VerifyStoreTest, ARecordedRunIsOnTheBoardWithTheScoreItsPlaybackComputed) {
    ServerProcess program({"--db", db->Url()});
    ASSERT_GT(program.Port(), 0);
    Api api(program.Port());
    const std::string token = api.Register("Ann")["token"];
    const auto submitted = api.Submit(token, *recorded, "first");
    ASSERT_TRUE(submitted);
    ASSERT_EQ(submitted->status, 201) << submitted->body;
    const json answer = json::parse(submitted->body);
    EXPECT_GT(run.finalScore, 0);
    EXPECT_EQ(answer["score"], run.finalScore);
    EXPECT_EQ(answer["level"], run.header.level);
    EXPECT_EQ(answer["character"], run.header.character);
    EXPECT_NEAR(answer["seconds"].get<double>(), PlaybackCheck::RunSeconds(run), 1.0);

    const json board = Api::Body(api.Get("/v1/leaderboard"));
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["name"], "Ann");
    EXPECT_EQ(board["entries"][0]["score"], run.finalScore);
    const auto replay = api.Get("/v1/runs/" + answer["run"].get<std::string>() + "/replay");
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
    EXPECT_TRUE(replay->body == *recorded) << "the replay fetched is not the one sent";

    // The same play in a file of its own (re-encoded, controls listed in another order) counts once.
    game::ReplayData reordered = run;
    std::reverse(reordered.controls.begin(), reordered.controls.end());
    for (game::ReplayEvent& e : reordered.events) {
        if (e.kind <= game::ReplayEventKind::Click) {
            e.arg = static_cast<uint32_t>(run.controls.size() - 1 - e.arg);
        }
    }
    const std::string bob = api.Register("Bob")["token"];
    const auto again = api.Submit(bob, Encoded(reordered), "second");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 409) << again->body;
}

TEST_P(VerifyStoreTest, AForgedRunIsRefusedWithItsReason) {
    const std::vector<Forgery>& cases = Forgeries();
    ServerProcess program({"--db", db->Url(), "--submit-per-minute", "600"});
    ASSERT_GT(program.Port(), 0);
    Api api(program.Port());
    const std::string token = api.Register("Ann")["token"];
    const auto genuine = api.Submit(token, *recorded, "genuine");
    ASSERT_TRUE(genuine);
    ASSERT_EQ(genuine->status, 201) << genuine->body;
    const std::string mallory = api.Register("Mallory")["token"];
    int key = 0;
    for (const auto& c : cases) {
        const auto r = api.Submit(mallory, c.forge(run), "forged-" + std::to_string(++key));
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, c.status) << c.name << ": " << r->body;
        const std::string reason = json::parse(r->body).value("error", "");
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    const json board = Api::Body(api.Get("/v1/leaderboard"));
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["name"], "Ann");

    const Verdict longer = ChildVerifier(CRATEFALL_SERVER_BINARY).Verify(*recorded, Within(60.0));
    EXPECT_FALSE(longer.verified);
    EXPECT_EQ(longer.reason, "the run is longer than 60 seconds");
}

INSTANTIATE_TEST_SUITE_P(Stores, VerifyStoreTest, ::testing::ValuesIn(StoreKinds),
                         [](const auto& info) { return info.param; });

TEST_F(VerifyTest, RunsCheckedAtOnceEachGetTheirOwnPlayback) {
    const ChildVerifier verifier(CRATEFALL_SERVER_BINARY);
    std::vector<std::future<Verdict>> checks;
    for (int i = 0; i < 4; ++i) {
        checks.push_back(
            std::async(std::launch::async, [&] { return verifier.Verify(*recorded, Within()); }));
    }
    for (auto& check : checks) {
        const Verdict v = check.get();
        EXPECT_TRUE(v.verified) << v.reason;
        EXPECT_EQ(v.score, run.finalScore);
        EXPECT_EQ(v.fingerprint, PlaybackCheck::Fingerprint(run));
    }
}

// Each check is a fork of a child that stays between checks: it must answer exactly what a process
// started for that one replay answers, for the genuine run and for every forgery, one after another.
TEST_F(VerifyTest, AForkedCheckAnswersWhatAFreshProcessAnswers) {
    const ChildVerifier forks(CRATEFALL_SERVER_BINARY);
    std::vector<std::pair<std::string, std::string>> files{{"the genuine run", *recorded}};
    for (const Forgery& f : Forgeries()) {
        files.emplace_back(f.name, f.forge(run));
    }
    // The fresh processes all at once (each file and answer of its own), the forked checks after,
    // one by one from the same forking child.
    std::vector<std::future<int>> fresh;
    for (size_t i = 0; i < files.size(); ++i) {
        const fs::path file = *folder / ("check-" + std::to_string(i) + ".cfreplay");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << files[i].second;
        const std::string cmd = std::string(CRATEFALL_SERVER_BINARY) + " --verify-one 3600 <" +
                                file.string() + " >" + file.string() + ".json 2>/dev/null";
        fresh.push_back(std::async(std::launch::async, [cmd] { return std::system(cmd.c_str()); }));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].first;
        const int status = fresh[i].get();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        const auto answer =
            VerdictLine::Read(ReadFile(*folder / ("check-" + std::to_string(i) + ".cfreplay.json")));
        ASSERT_TRUE(answer) << name;
        EXPECT_EQ(VerdictLine::Write(forks.Verify(files[i].second, Within())), VerdictLine::Write(*answer))
            << name;
    }
}

// The forking children of this process (`--verify-forks`), found through /proc.
std::vector<pid_t> ForkingChildren() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat = ReadFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        std::istringstream fields(close == std::string::npos ? "" : stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid() &&
            ReadFile(entry.path() / "cmdline").find("--verify-forks") != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

TEST_F(VerifyTest, AForkingChildThatWentAwayWhileIdleIsReplaced) {
    const ChildVerifier verifier(CRATEFALL_SERVER_BINARY);
    ASSERT_TRUE(verifier.Verify(*recorded, Within()).verified);
    const std::vector<pid_t> idle = ForkingChildren();
    ASSERT_EQ(idle.size(), 1u);
    kill(idle[0], SIGKILL);
    // Gone once it is a zombie (reaping it is the verifier's).
    for (int i = 0; i < 500 && ReadFile(fs::path("/proc") / std::to_string(idle[0]) / "stat").find(") Z") ==
                                   std::string::npos;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const Verdict after = verifier.Verify(*recorded, Within());
    EXPECT_TRUE(after.verified) << after.reason;
}

TEST_F(VerifyTest, ACheckOverItsMemoryIsRefusedNeverPassed) {
    // A megabyte on top of the program is far too little to play a run in.
    const Verdict starved = ChildVerifier(CRATEFALL_SERVER_BINARY, 1u << 20).Verify(*recorded, Within());
    EXPECT_FALSE(starved.verified);
    EXPECT_FALSE(starved.reason.empty());
    const std::string cmd = std::string(CRATEFALL_SERVER_BINARY) + " --verify-one 3600 1 <" +
                            (*folder / "data" / "replays" / "last-Game.cfreplay").string() + " 2>/dev/null";
    FILE* fresh = popen(cmd.c_str(), "r");
    ASSERT_NE(fresh, nullptr);
    char line[512] = {};
    const bool answered = std::fgets(line, sizeof line, fresh) != nullptr;
    pclose(fresh);
    if (answered) {
        const auto verdict = VerdictLine::Read(line);
        EXPECT_TRUE(verdict && !verdict->verified) << line;
    }
    // The default leaves a three-minute run room enough.
    const Verdict fed = ChildVerifier(CRATEFALL_SERVER_BINARY).Verify(*recorded, Within());
    EXPECT_TRUE(fed.verified) << fed.reason;
}

TEST_F(VerifyTest, AChildThatFailsOrOverrunsNeverPassesARun) {
    const struct {
        const char* name;
        const char* program;
        const char* reason;
    } cases[] = {
        // Not a forking child at all: the server's own fault, so "try again", never a verdict on the run.
        {"exits with a failure", "/bin/false", ChildVerifier::Unavailable},
        {"exits without a word", "/bin/true", ChildVerifier::Unavailable},
        {"answers something that is not a verdict", "/bin/echo", ChildVerifier::Unavailable},
        {"cannot be started", "/nonexistent/cratefall-server", ChildVerifier::Unavailable},
        {"no program at all", "", "replay checks are not available in this build"},
    };
    for (const auto& c : cases) {
        const Verdict v = ChildVerifier(c.program).Verify(*recorded, Within());
        EXPECT_FALSE(v.verified) << c.name;
        EXPECT_EQ(v.reason, c.reason) << c.name;
    }
    // A child gone before it read a file larger than a pipe holds: the broken pipe is an answer, not
    // a signal that ends the caller (this test does not ignore SIGPIPE, as the server does).
    const Verdict unread = ChildVerifier("/bin/true").Verify(std::string(300000, 'x'), Within());
    EXPECT_FALSE(unread.verified);
    EXPECT_EQ(unread.reason, ChildVerifier::Unavailable);
    // So is a check that stops reading a file too large to be a replay and answers at once.
    const Verdict huge = ChildVerifier(CRATEFALL_SERVER_BINARY)
                             .Verify(std::string(game::ReplayFile::MaxFileBytes + 300000, 'x'), Within());
    EXPECT_FALSE(huge.verified);
    EXPECT_EQ(huge.reason, "the replay is larger than a replay can be");
    // Past its deadline the check is killed and the run refused; the next check is not held back by it.
    const ChildVerifier verifier(CRATEFALL_SERVER_BINARY);
    const Verdict late = verifier.Verify(*recorded, {3600.0, std::chrono::steady_clock::now()});
    EXPECT_FALSE(late.verified);
    EXPECT_EQ(late.reason, ChildVerifier::TimedOut);
    const Verdict cut =
        verifier.Verify(*recorded, {3600.0, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)});
    EXPECT_FALSE(cut.verified);
    EXPECT_EQ(cut.reason, ChildVerifier::TimedOut);
    const Verdict next = verifier.Verify(*recorded, Within());
    EXPECT_TRUE(next.verified) << next.reason;
}

TEST(ChildVerifierTest, AChildGetsNoneOfTheServersSecrets) {
    EXPECT_EQ(ChildVerifier::ChildEnvironment({"PGPASSWORD=hunter2", "CRATEFALL_ASSETS=/srv/assets",
                                               "HOME=/root", "SDL_AUDIODRIVER=dummy", "SDL_", "PATH=/bin",
                                               "XCRATEFALL_FONT=/f", "LSAN_OPTIONS=a=1"}),
              (std::vector<std::string>{"CRATEFALL_ASSETS=/srv/assets", "SDL_AUDIODRIVER=dummy",
                                        "LSAN_OPTIONS=a=1"}));
}

TEST(CheckClockTest, TheProgramsWallClockIsTheRightTime) {
    // The program answers gettimeofday itself (every library in it asks it); outside a check that
    // must be the precise time, as the C library's would be.
    ASSERT_FALSE(CheckClock::Coarse());
    timeval tv{};
    ASSERT_EQ(gettimeofday(&tv, nullptr), 0);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto said = std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
    EXPECT_LT(std::chrono::abs(now - said), std::chrono::milliseconds(100));
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1'000'000);
}

TEST(VerdictLineTest, OnlyAWholeVerdictLineIsRead) {
    Verdict v;
    v.verified = true;
    v.score = 120;
    v.level = 2;
    v.character = 1;
    v.secondsPlayed = 61.5;
    v.fingerprint = "ab";
    const auto back = VerdictLine::Read(VerdictLine::Write(v));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->verified);
    EXPECT_EQ(back->score, 120);
    EXPECT_EQ(back->level, 2);
    EXPECT_EQ(back->character, 1);
    EXPECT_EQ(back->secondsPlayed, 61.5);
    EXPECT_EQ(back->fingerprint, "ab");
    std::string line = VerdictLine::Write(v);
    for (
        const std::string& bad :
        {std::string(), line.substr(0, line.size() - 1), line + line, line.substr(0, 20) + "\n",
         std::string("{\"verified\": true}\n"), std::string("[1,2]\n"),
         std::string(
             R"({"verified":"yes","reason":"","level":0,"character":0,"score":1,"seconds":1,"fingerprint":"a"})") +
             "\n",
         std::string(
             R"({"verified":true,"reason":"","level":-1,"character":0,"score":1,"seconds":1,"fingerprint":"a"})") +
             "\n",
         std::string(
             R"({"verified":true,"reason":"","level":0,"character":0,"score":1,"seconds":1,"fingerprint":""})") +
             "\n"}) {
        EXPECT_FALSE(VerdictLine::Read(bad)) << bad;
    }
}

} // namespace
} // namespace server::test
