/*
 * Maps each path under /v1 to a handler that checks the request, works on the store and answers.
 * Routes wires everything into httplib: a per-address limit runs before a path is matched, and a
 * logger feeds the metrics after the answer. Handlers that need an account call Authenticate first
 * and stop when it returns nothing, because the refusal is already written. SubmitRun is the long
 * path: it hands the replay to the verifier pool, waits for the verdict, and only then records the
 * run and grants achievements. The handlers run on several threads at once and share the store,
 * the limiters and the pool.
 */
#include "ApiServer.hpp"

#include "BoardKeys.hpp"
#include "SecretToken.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <nlohmann/json.hpp>

namespace server {

using nlohmann::json;

namespace {
constexpr const char* Json = "application/json";

// The score achievements are earned only by verified runs: the server grants them when it records a
// run, and refuses them from the client.
struct ScoreAchievement {
    // Both bounds are inclusive, so a range of 0 to 0 is met only by a score of exactly 0.
    const char* id;
    int64_t least;
    int64_t most;
};
// Ranges overlap on purpose of the check in SubmitRun, which tests each row: a first run of 60'000
// meets the rows starting at 1'000, 10'000 and 50'000 and can earn all three.
constexpr std::array<ScoreAchievement, 6> ScoreAchievements{{
    {game::GPGSIds::achievement_zero_hero, 0, 0},
    {game::GPGSIds::achievement_this_is_too_easy, 1'000, INT64_MAX},
    {game::GPGSIds::achievement_box_collector_pro, 10'000, INT64_MAX},
    {game::GPGSIds::achievement_box_catch_king, 50'000, INT64_MAX},
    {game::GPGSIds::achievement_100000_club, 100'000, INT64_MAX},
    {game::GPGSIds::achievement_hall_of_fame, 10'000'000, INT64_MAX},
}};
// The ones a client may unlock itself.
constexpr std::array<const char*, 2> PlayerAchievements{
    game::GPGSIds::achievement_a_registered_box_catcher,
    game::GPGSIds::achievement_back_to_work,
};

// Set by the pre-routing handler and read by the logger. It is per thread because one worker
// carries a request through both, while other workers time their own requests.
thread_local std::chrono::steady_clock::time_point requestStart;

void Answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // A reason from a verifier could carry bytes that are not UTF-8; they must not fail the answer.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), Json);
}

// Gives refusals one shape, an object with an "error" text. The error handler leaves such an
// answer alone because its body is not empty.
void Refuse(httplib::Response& res, int status, const std::string& reason) {
    Answer(res, status, json{{"error", reason}});
}

// Accepts only text that is a number from end to end. "12a" stops before the end, "+5" and " 5" do
// not start a number for from_chars, and a value beyond 64 bits sets an error; each gives nullopt.
std::optional<int64_t> ParseInt(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The key is stored with the run and looked up again on a repeat, so its length and characters are
// bounded here. The explicit ASCII ranges keep the result independent of the locale.
bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 128) {
        return false;
    }
    for (const char c : key) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Used for a new run and for a repeated one, so a client reads both answers the same way and tells
// them apart by "duplicate" and the status.
json RunJson(const RecordedRun& run) {
    return {{"run", run.id},      {"level", run.level},     {"character", run.character},
            {"score", run.score}, {"seconds", run.seconds}, {"duplicate", run.duplicate}};
}

// Supplies the text for answers that reach the error handler without a body, such as httplib's own
// 404 for a path that no route matches.
const char* StatusReason(int status) {
    switch (status) {
    case 400:
        return "the request is malformed";
    case 404:
        return "no such path";
    case 405:
        return "method not allowed";
    case 413:
        return "the request is too large";
    case 414:
        return "the request line is too long";
    default:
        return "the request failed";
    }
}
} // namespace

// The per-minute and per-hour limits are divided down to rates per second: 6 a minute becomes 0.1.
// Members are initialised in the order the header declares them, and the routes are added last,
// when everything their handlers use exists.
ApiServer::ApiServer(Store& store, const RunVerifier& verifier, ServerLimits limits, bool behindProxy,
                     WallClock now)
    : store(store), limits(limits), behindProxy(behindProxy),
      now(now ? std::move(now) : WallClock(SystemNow)), perAddress(limits.addressRate, limits.addressBurst),
      registrations(limits.registerPerMinute / 60.0, limits.registerBurst),
      submissions(limits.submitPerMinute / 60.0, limits.submitBurst),
      renames(limits.renamePerHour / 3600.0, limits.renameBurst),
      pool(verifier, limits.verifyWorkers, limits.verifyQueue), http(std::make_unique<httplib::Server>()) {
    Routes();
}

// Defined here because the header only forward-declares httplib::Server, and the unique_ptr needs
// the full type to delete it. Members go in reverse order, so the HTTP server is destroyed before
// the pool, limiters and metrics its handlers use.
ApiServer::~ApiServer() = default;

// The value is compared with the Origin header byte for byte, so a trailing slash or a different
// port does not match. Left empty, no CORS headers are sent. Handlers read it without a lock, so
// it must not change while serving.
void ApiServer::AllowOrigin(std::string origin) {
    allowedOrigin = std::move(origin);
}

// The two httplib calls report differently: one returns the chosen port or -1, the other only
// success or failure, which is turned into the same convention here.
int ApiServer::Bind(const std::string& host, int port) {
    if (port == 0) {
        return http->bind_to_any_port(host);
    }
    return http->bind_to_port(host, port) ? port : -1;
}

// Blocks the calling thread until Stop, and needs a successful Bind before it.
bool ApiServer::Run() {
    return http->listen_after_bind();
}

void ApiServer::Stop() {
    http->stop();
}

// The handlers capture this, so the object must stay in place while it serves. For a routed
// request the order is pre-routing, route, error handler if the status is 400 or more,
// post-routing, then logger.
void ApiServer::Routes() {
    // The cast drops fractions: 500 ms becomes 0 and 2.5 s becomes 2. The lower bound of 1 on the
    // next lines keeps a short setting from turning into a timeout of zero.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits.requestTimeout).count();
    http->set_read_timeout(std::max<time_t>(seconds, 1));
    http->set_write_timeout(std::max<time_t>(seconds, 1));
    http->set_keep_alive_timeout(std::max<time_t>(limits.keepAlive.count(), 1));
    // httplib calls this when it starts listening and takes ownership of the returned pool. A
    // submitted run holds its thread until the verdict arrives, so at least two threads are kept
    // to let another request through meanwhile.
    http->new_task_queue = [threads = std::max<size_t>(limits.connectionThreads, 2)] {
        return new httplib::ThreadPool(threads);
    };
    http->set_keep_alive_max_count(1000);
    http->set_tcp_nodelay(true); // small answers must not wait for the client's delayed acknowledgement
    // The largest body any path takes is a replay; anything larger is refused before it is read.
    http->set_payload_max_length(std::max(limits.maxReplayBytes, limits.maxRequestBytes));

    // Runs before any route is matched, so unknown paths and preflight requests also count against
    // the address. Returning Handled skips the routes, but the answer still passes the
    // post-routing handler and the logger.
    http->set_pre_routing_handler([this](const Request& req, Response& res) {
        requestStart = std::chrono::steady_clock::now();
        if (!perAddress.Allow(ClientAddress(req))) {
            res.set_header("Retry-After", std::to_string(perAddress.RetryAfterSeconds()));
            Refuse(res, 429, "too many requests from this address; slow down");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Adding the headers here rather than in the handlers covers refusals too, so a page can read
    // a 429 and its Retry-After.
    http->set_post_routing_handler([this](const Request& req, Response& res) {
        // The empty test matters: a request without an Origin header yields an empty string, which
        // would equal an unset allowedOrigin.
        if (!allowedOrigin.empty() && req.get_header_value("Origin") == allowedOrigin) {
            res.set_header("Access-Control-Allow-Origin", allowedOrigin);
            res.set_header("Access-Control-Expose-Headers",
                           "Retry-After"); // the page's client backs off by it
            // Tells caches that the answer depends on the Origin header, so a copy made for one
            // origin is not reused for another.
            res.set_header("Vary", "Origin");
        }
    });
    http->set_logger([this](const Request&, const Response& res) {
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - requestStart;
        metrics.Request(res.status, took.count());
    });
    // httplib calls this for statuses of 400 and above. A handler that refused has already written
    // a body, which must be kept, so only empty answers are filled in.
    http->set_error_handler(httplib::Server::HandlerWithResponse([this](const Request&, Response& res) {
        if (res.body.empty() && res.status == 413) {
            Refuse(res, 413,
                   "the request is larger than " +
                       std::to_string(std::max(limits.maxReplayBytes, limits.maxRequestBytes)) +
                       " bytes (a replay may have " + std::to_string(limits.maxReplayBytes) + ")");
        } else if (res.body.empty()) {
            Refuse(res, res.status, StatusReason(res.status));
        }
        return httplib::Server::HandlerResponse::Handled;
    }));
    http->set_exception_handler([](const Request& req, Response& res, std::exception_ptr error) {
        // The reason goes to the operator's log, not to the client; it names no secret (tokens are
        // never part of a database error: they are hashed before any query).
        std::string what = "unknown error";
        // Rethrowing is the way to get at the text of an exception_ptr. Something not derived from
        // std::exception keeps the default text.
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "cratefall-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                     what.c_str());
        // Any exception that leaves a handler ends here and is answered as a passing failure, so a
        // handler needs no try block of its own around store calls.
        Refuse(res, 503, "the store is not reachable; try again later");
    });

    http->Post("/v1/accounts", [this](const Request& q, Response& r) { Register(q, r); });
    http->Get("/v1/me", [this](const Request& q, Response& r) { Me(q, r); });
    http->Put("/v1/me/name", [this](const Request& q, Response& r) { Rename(q, r); });
    http->Post("/v1/runs", [this](const Request& q, Response& r) { SubmitRun(q, r); });
    http->Get("/v1/leaderboard", [this](const Request& q, Response& r) { Board(q, r, false); });
    http->Get("/v1/leaderboard/around-me", [this](const Request& q, Response& r) { Board(q, r, true); });
    // A pattern must match the whole path, and its group becomes req.matches[1]. Ids that are not
    // 32 lowercase hex digits never reach the store; they get the 404 for an unknown path.
    http->Get(R"(/v1/runs/([0-9a-f]{32})/replay)", [this](const Request& q, Response& r) { Replay(q, r); });
    http->Get("/v1/achievements", [this](const Request& q, Response& r) { ListAchievements(q, r); });
    http->Put(R"(/v1/achievements/([A-Za-z0-9_.-]{1,64}))",
              [this](const Request& q, Response& r) { UnlockAchievement(q, r); });
    // Answers the browser's preflight. Access-Control-Allow-Origin is added by the post-routing
    // handler; another origin also gets 204 but none of these headers, so its browser does not
    // send the real request. The browser may reuse the permission for 600 seconds, ten minutes.
    http->Options(R"(/v1/.*)", [this](const Request& req, Response& res) {
        res.status = 204;
        if (!allowedOrigin.empty() && req.get_header_value("Origin") == allowedOrigin) {
            res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
            res.set_header("Access-Control-Max-Age", "600");
        }
    });
    http->Get("/v1/health", [this](const Request& q, Response& r) { Health(q, r); });
    http->Get("/v1/metrics", [this](const Request& q, Response& r) { ShowMetrics(q, r); });
}

// Proxies append to the header, so the last entry is the one the nearest proxy wrote, while
// earlier ones may come from the client. "a, b, c" is cut after its last comma to " c" and
// stripped to "c". The result serves as a limiter key, so it is capped at 64 characters.
std::string ApiServer::ClientAddress(const Request& req) const {
    if (behindProxy && req.has_header("X-Forwarded-For")) {
        const std::string chain = req.get_header_value("X-Forwarded-For");
        const size_t comma = chain.rfind(',');
        std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        return last.substr(0, 64);
    }
    return req.remote_addr;
}

std::optional<Account> ApiServer::Authenticate(const Request& req, Response& res) {
    static constexpr std::string_view bearer = "Bearer ";
    const std::string header = req.get_header_value("Authorization");
    // The prefix is matched exactly, including case and the single space; anything else leaves the
    // token empty.
    const std::string token = header.starts_with(bearer) ? header.substr(bearer.size()) : std::string();
    std::optional<Account> account;
    // The format check spares the store a query for text that cannot be a token. The lookup goes
    // by hash, matching what Register stored.
    if (SecretToken::LooksLikeToken(token)) {
        account = store.FindAccount(SecretToken::Hash(token));
    }
    if (!account) {
        res.set_header("WWW-Authenticate", "Bearer");
        Refuse(res, 401, "sign in first: the account token is missing or not recognised");
    }
    return account;
}

// httplib's own payload limit is the larger of the replay and JSON limits, so a JSON body needs
// this second check.
bool ApiServer::BodyWithinLimit(const Request& req, Response& res) const {
    if (req.body.size() > limits.maxRequestBytes) {
        Refuse(res, 413, "the request is larger than " + std::to_string(limits.maxRequestBytes) + " bytes");
        return false;
    }
    return true;
}

std::optional<std::string> ApiServer::NameFromBody(const Request& req, Response& res) const {
    if (!BodyWithinLimit(req, res)) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so falls into the 400 below instead of the exception handler's 503.
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) {
        Refuse(res, 400, "the body must be a JSON object with a text \"name\"");
        return std::nullopt;
    }
    std::string name = sdk::gameservice::PlayerName::Clean(body["name"].get<std::string>());
    if (name.empty()) {
        Refuse(res, 400, "the name has no characters that can be shown");
        return std::nullopt;
    }
    return name;
}

void ApiServer::Register(const Request& req, Response& res) {
    // Counted before the body is read for a name, so an attempt with an unusable name also spends
    // one registration.
    if (!registrations.Allow(ClientAddress(req))) {
        res.set_header("Retry-After", std::to_string(registrations.RetryAfterSeconds()));
        Refuse(res, 429, "too many new accounts from this address; try again later");
        return;
    }
    const std::optional<std::string> cleaned = NameFromBody(req, res);
    if (!cleaned) {
        return;
    }
    const std::string& name = *cleaned;
    const std::string id = SecretToken::NewId();
    const std::string token = SecretToken::NewToken();
    // The store receives only the hash, so this answer is the one place where the token itself
    // appears; it cannot be looked up again later.
    store.CreateAccount(id, SecretToken::Hash(token), name, now());
    // The body holds the account's token, so no cache may keep it.
    res.set_header("Cache-Control", "no-store");
    Answer(res, 201, json{{"id", id}, {"token", token}, {"name", name}});
}

void ApiServer::Me(const Request& req, Response& res) {
    if (const auto account = Authenticate(req, res)) {
        Answer(res, 200, json{{"id", account->id}, {"name", account->name}});
    }
}

void ApiServer::Rename(const Request& req, Response& res) {
    const auto account = Authenticate(req, res);
    if (!account) {
        return;
    }
    const std::optional<std::string> cleaned = NameFromBody(req, res);
    if (!cleaned) {
        return;
    }
    const std::string& name = *cleaned;
    // Checked after the body, so a typing slip does not spend one of the few renames.
    if (!renames.Allow(account->id)) {
        res.set_header("Retry-After", std::to_string(renames.RetryAfterSeconds()));
        Refuse(res, 429, "the name was changed too often; try again later");
        return;
    }
    store.RenameAccount(account->id, name);
    Answer(res, 200, json{{"id", account->id}, {"name", name}});
}

// Checks run from cheap to costly: account, rate, key, size, earlier run, and only then the
// playback. Nothing is recorded until the verdict has passed every check, so a refused or
// timed-out run can be sent again under the same key.
void ApiServer::SubmitRun(const Request& req, Response& res) {
    const auto account = Authenticate(req, res);
    if (!account) {
        return;
    }
    // Counted before the earlier-run lookup, so a repeat with a known key spends one too.
    // UnlockAchievement draws on the same budget.
    if (!submissions.Allow(account->id)) {
        res.set_header("Retry-After", std::to_string(submissions.RetryAfterSeconds()));
        Refuse(res, 429, "too many runs from this account; try again later");
        return;
    }
    const std::string key = req.get_header_value("Idempotency-Key");
    if (!ValidKey(key)) {
        Refuse(res, 400, "an Idempotency-Key header of 1 to 128 letters, digits or -_.: is required");
        return;
    }
    if (req.body.size() > limits.maxReplayBytes) {
        Refuse(res, 413, "the replay is larger than " + std::to_string(limits.maxReplayBytes) + " bytes");
        return;
    }
    if (req.body.empty()) {
        Refuse(res, 400, "the run carries no replay");
        return;
    }
    // A client that lost the answer can send the same key again and get the recorded result
    // without another playback. The key is looked up per account, so two accounts may use the same
    // one.
    if (const auto earlier = store.FindRun(account->id, key)) {
        Answer(res, 200, RunJson(*earlier));
        return;
    }

    // One fixed point in time covers both waiting in the queue and playing back: with a 10 s
    // timeout, 4 s in the queue leave 6 s for the playback.
    const auto deadline = std::chrono::steady_clock::now() + limits.verifyTimeout;
    auto pending = pool.Submit(req.body, VerifyLimits{limits.maxRunSeconds, deadline});
    if (!pending) {
        metrics.VerificationDropped();
        res.set_header("Retry-After", "5");
        Refuse(res, 503, "too many runs are waiting for their check; try again shortly");
        return;
    }
    // A little grace past the deadline: the worker refuses on time, this only guards a verifier that
    // overruns.
    if (pending->wait_until(deadline + std::chrono::seconds(1)) != std::future_status::ready) {
        metrics.VerificationDropped();
        res.set_header("Retry-After", "5");
        Refuse(res, 503, VerifierPool::TimedOut);
        return;
    }
    // A future gives its value once, so the verdict is kept in a local that the checks below may
    // replace with a refusal.
    Verdict verdict = pending->get();
    if (!verdict.verified && (verdict.reason == VerifyTimedOut || verdict.reason == VerifyUnavailable)) {
        // Out of time (a full queue, a slow machine), or a check the server could not run, says
        // nothing about the run: try again later.
        metrics.VerificationDropped();
        res.set_header("Retry-After", "5");
        Refuse(res, 503, verdict.reason);
        return;
    }
    // Applies the limit to the time the verifier reports. Replacing the verdict, rather than
    // answering here, sends this case through the same counting and 422 as other refusals.
    if (verdict.verified && verdict.secondsPlayed > limits.maxRunSeconds) {
        verdict = Verdict::Refused("the run is longer than " +
                                   std::to_string(static_cast<int>(limits.maxRunSeconds)) + " seconds");
    }
    if (verdict.verified && verdict.score < 0) {
        verdict = Verdict::Refused("the replay played back to a negative score");
    }
    // Counted after the two checks above, so a run they refuse counts as not verified. The 503
    // answers before this point are counted as dropped instead.
    metrics.Verification(verdict.verified);
    if (!verdict.verified) {
        Refuse(res, 422, verdict.reason.empty() ? "the replay did not verify" : verdict.reason);
        return;
    }

    // Read once so that the run, its board keys and its achievements agree on the time, even when
    // the request straddles midnight.
    const int64_t at = now();
    // One play counts once: the same replay sent again under another key, or by another account that
    // fetched it from a board, is not a new run.
    const std::string fingerprint =
        verdict.fingerprint.empty() ? SecretToken::Hash(req.body) : verdict.fingerprint;
    // The board keys name the overall, weekly and daily boards, each with and without the level:
    // six in all.
    const RecordedRun run =
        store.RecordRun(SecretToken::NewId(), NewRun{account->id, key, verdict.level, verdict.character,
                                                     verdict.score, verdict.secondsPlayed, at, req.body,
                                                     fingerprint, BoardKeys::Of(verdict.level, at)});
    if (run.taken) {
        Refuse(res, 409, "this run was submitted before; only a new run can be recorded");
        return;
    }
    json body = RunJson(run);
    json earned = json::array();
    // A duplicate earns nothing again and answers with an empty list. RecordRun can report one
    // although the lookup above found none, so the status is chosen from its result.
    if (!run.duplicate) {
        for (const ScoreAchievement& a : ScoreAchievements) {
            // Unlock writes to the store, so it must stay last: the score tests short-circuit and
            // keep it from running for a row the score does not meet. Its result limits the list
            // to achievements that are new to the account.
            if (run.score >= a.least && run.score <= a.most && store.Unlock(account->id, a.id, at)) {
                earned.push_back(a.id);
            }
        }
    }
    body["achievements"] = earned;
    Answer(res, run.duplicate ? 200 : 201, body);
}

void ApiServer::Board(const Request& req, Response& res, bool aroundMe) {
    std::optional<Account> account;
    // The account is filled only for the around-me board; later uses of account->id must stay
    // behind aroundMe, because the plain board serves callers without an account.
    if (aroundMe && !(account = Authenticate(req, res))) {
        return;
    }
    const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    if (period != "all" && period != "week" && period != "day") {
        Refuse(res, 400, "period must be all, week or day");
        return;
    }
    // Left empty, it selects the board across all levels. The range test comes before the
    // narrowing to int below.
    std::optional<int> level;
    if (req.has_param("level")) {
        const auto n = ParseInt(req.get_param_value("level"));
        if (!n || *n < 0 || *n > 63) {
            Refuse(res, 400, "level must be a level number from 0 to 63");
            return;
        }
        level = static_cast<int>(*n);
    }
    // Built by the same function that made the keys in SubmitRun, so the lookup meets what was
    // recorded. "week" and "day" mean the current ones by the server's clock.
    const BoardQuery board{BoardKeys::Key(period, level, now())};
    const char* countName = aroundMe ? "span" : "limit";
    const size_t most = aroundMe ? limits.maxAroundSpan : limits.maxBoardEntries;
    size_t count = aroundMe ? 5 : 10;
    if (req.has_param(countName)) {
        const auto n = ParseInt(req.get_param_value(countName));
        // A span may be 0, but a limit starts at 1. The sign is tested first, so the cast to
        // unsigned sees no negative number.
        if (!n || *n < (aroundMe ? 0 : 1) || static_cast<uint64_t>(*n) > most) {
            Refuse(res, 400, std::string(countName) + " must be a number up to " + std::to_string(most));
            return;
        }
        count = static_cast<size_t>(*n);
    }

    const std::vector<BoardEntry> rows =
        aroundMe ? store.Around(board, account->id, count) : store.Top(board, count);
    json entries = json::array();
    for (const BoardEntry& e : rows) {
        json row = {{"rank", e.rank}, {"name", e.name},           {"score", e.score}, {"level", e.level},
                    {"run", e.runId}, {"character", e.character}, {"at", e.at}};
        if (aroundMe) {
            row["you"] = e.accountId == account->id;
        }
        entries.push_back(std::move(row));
    }
    Answer(res, 200,
           json{{"period", period},
                {"level", level ? json(*level) : json(nullptr)},
                {"entries", std::move(entries)}});
}

// Needs no token. The id comes from the route's pattern, and the bytes go out as the store returns
// them.
void ApiServer::Replay(const Request& req, Response& res) {
    const auto data = store.Replay(req.matches[1]);
    if (!data) {
        Refuse(res, 404, "no such run");
        return;
    }
    res.status = 200;
    res.set_content(*data, "application/octet-stream");
}

void ApiServer::ListAchievements(const Request& req, Response& res) {
    const auto account = Authenticate(req, res);
    if (!account) {
        return;
    }
    json list = json::array();
    for (const Unlocked& u : store.Achievements(account->id)) {
        list.push_back({{"id", u.id}, {"at", u.at}});
    }
    Answer(res, 200, json{{"achievements", std::move(list)}});
}

void ApiServer::UnlockAchievement(const Request& req, Response& res) {
    const auto account = Authenticate(req, res);
    if (!account) {
        return;
    }
    const std::string id = req.matches[1];
    // Tested before the general lookup so that a known but earned achievement gets a 403 with the
    // reason, not a 404. Both refusals come before the limiter and spend nothing.
    for (const ScoreAchievement& a : ScoreAchievements) {
        if (id == a.id) {
            Refuse(res, 403, "this achievement is earned by a verified run, not unlocked by the client");
            return;
        }
    }
    if (std::find(PlayerAchievements.begin(), PlayerAchievements.end(), id) == PlayerAchievements.end()) {
        Refuse(res, 404, "no such achievement");
        return;
    }
    if (!submissions.Allow(account->id)) {
        res.set_header("Retry-After", std::to_string(submissions.RetryAfterSeconds()));
        Refuse(res, 429, "too many requests from this account; try again later");
        return;
    }
    // Unlocking twice is not an error: the repeat also answers 200, with newlyUnlocked false, so a
    // client can safely retry.
    const bool fresh = store.Unlock(account->id, id, now());
    Answer(res, 200, json{{"id", id}, {"newlyUnlocked", fresh}});
}

void ApiServer::Health(const Request&, Response& res) {
    // Caught here rather than in the shared exception handler, so a failed probe answers with a
    // "status" field and adds no line to the error log.
    try {
        store.Ping();
        Answer(res, 200, json{{"status", "ok"}});
    } catch (const std::exception&) {
        Answer(res, 503, json{{"status", "the store is not reachable"}});
    }
}

void ApiServer::ShowMetrics(const Request&, Response& res) {
    Answer(res, 200, metrics.Snapshot(pool.QueueLength()));
}

} // namespace server
