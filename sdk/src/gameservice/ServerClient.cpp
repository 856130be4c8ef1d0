#include "sdk/gameservice/ServerClient.hpp"

#include "engine/core/Threads.hpp"
#include "gameservice/HttpExchange.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

namespace sdk::gameservice {

namespace {
using json = nlohmann::json;

struct Transport {
    std::string url;
    std::unique_ptr<ClientStore> store;
    std::filesystem::path replays;
    double timeout = 10.0;
    bool running = false;
    std::function<void(const std::filesystem::path&)> watch;
    std::vector<std::string> levels;
};

Transport& TheTransport() {
    static Transport transport;
    return transport;
}

common::WorkerThread& TheWorker() {
    static common::WorkerThread worker;
    return worker;
}

std::atomic<int> sendGeneration{0}; // a newer schedule of the sender replaces an older one
std::atomic<int> busy{0};           // sends scheduled to run now, or running
std::atomic<int> settled{0};
std::atomic<int> failedTries{0}; // tries in a row without an answer, for the backoff

// Runs handed over but not yet in the store's queue: written by the transport's thread as soon as it
// can, and by Stop after the thread is gone, so a run handed over just before the end (or before a
// restart of the transport) is never lost.
struct Handed {
    std::string server;
    std::string id;
    std::string key;
    std::vector<uint8_t> replay;
};
std::mutex handedLock;
std::vector<Handed> handed;
std::vector<std::vector<uint8_t>> kept; // runs waiting for the sign-in (under handedLock)

// Moves every handed-over run into the store's queue; what cannot be stored is logged and dropped.
void QueueHanded(ClientStore& store, void (*log)(const std::string&)) {
    std::vector<Handed> runs;
    {
        const std::lock_guard<std::mutex> lock(handedLock);
        runs.swap(handed);
    }
    for (const Handed& run : runs) {
        try {
            store.Queue(run.server, run.id, run.key, run.replay);
            log("run queued (" + std::to_string(run.replay.size()) + " bytes)");
        } catch (const std::exception& e) {
            log(std::string("the run cannot be queued: ") + e.what());
        }
    }
}
// A pass of the sender under way. Only the transport's thread (or, in the browser, the main thread)
// touches them; a pass there may wait for an answer across frames.
bool sending = false;
bool sendAgain = false;
std::atomic<int> starts{0}; // an answer to a pass of an earlier start is not this start's

void Log(const std::string& line) {
    std::fprintf(stderr, "gameservice: %s\n", line.c_str());
}

// An id from the server as text (a number or a string), or empty.
std::string IdText(const json& value) {
    if (value.is_number_integer()) {
        return std::to_string(value.get<int64_t>());
    }
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return {};
}

// The server's reason for a refusal, shortened and made printable for the log.
std::string Reason(const HttpReply& reply) {
    if (reply.status == 0) {
        return reply.error.empty() ? "no answer" : reply.error;
    }
    std::string why = "status " + std::to_string(reply.status);
    const json body = json::parse(reply.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        why += ": " + body["error"].get<std::string>().substr(0, 200);
    }
    for (char& c : why) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return why;
}

std::string NewKey() {
    std::random_device source;
    std::string key = "run-";
    constexpr const char* Hex = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) { // 128 bits
        const unsigned int bits = source();
        for (int nibble = 0; nibble < 4; ++nibble) {
            key += Hex[(bits >> (nibble * 4)) & 0xf];
        }
    }
    return key;
}

// Schedules the sender `seconds` from now, replacing any schedule made before.
void ScheduleSend(double seconds) {
    const int generation = ++sendGeneration;
    if (seconds <= 0.0) {
        ++busy;
    }
    TheWorker().After(seconds, [generation, now = seconds <= 0.0] {
        if (sendGeneration == generation) {
            ServerClient::SendWaiting();
        }
        if (now) {
            --busy;
        }
    });
}

// The server's answers are outside input: a field of another type, or out of range, reads as its
// fallback instead of throwing out of the transport's thread.
int64_t Whole(const json& object, const char* key, int64_t fallback, int64_t low, int64_t high) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return fallback;
    }
    const int64_t value = found->is_number_unsigned() && found->get<uint64_t>() > static_cast<uint64_t>(high)
                              ? high
                              : found->get<int64_t>();
    return std::clamp(value, low, high);
}

std::string Text(const json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

ServerClient::BoardRow Row(const json& entry, bool own) {
    constexpr int64_t Most = std::numeric_limits<int64_t>::max();
    ServerClient::BoardRow row;
    row.rank = Whole(entry, "rank", 0, 0, Most);
    row.name = PlayerName::Clean(Text(entry, "name"));
    row.score = Whole(entry, "score", 0, 0, Most);
    row.run = entry.contains("run") ? IdText(entry["run"]) : std::string();
    row.level = static_cast<int>(Whole(entry, "level", 0, -1, 1000));
    const auto you = entry.find("you");
    row.own = own || (you != entry.end() && you->is_boolean() && you->get<bool>());
    return row;
}

// What the server last said of the player the game is signed in as (see Standing).
std::mutex standingLock;
std::string standingFor;
ServerClient::Standing standing;

// Takes what the server said of `id` when the standing is still that account's.
void NoteStanding(const std::string& id, const std::function<void(ServerClient::Standing&)>& change) {
    const std::lock_guard<std::mutex> lock(standingLock);
    if (!id.empty() && id == standingFor) {
        change(standing);
    }
}

bool StandingIsFor(const std::string& id) {
    const std::lock_guard<std::mutex> lock(standingLock);
    return !id.empty() && id == standingFor;
}

// The player's own score on a page of a board around them ("you"), or nothing when they are not on
// it; false when the answer is not such a page.
bool OwnScoreIn(const HttpReply& reply, std::optional<int64_t>& score) {
    const json body = json::parse(reply.body, nullptr, false);
    if (reply.status != 200 || !body.is_object() || !body.contains("entries") ||
        !body["entries"].is_array()) {
        return false;
    }
    score.reset();
    for (const json& entry : body["entries"]) {
        const auto you = entry.is_object() ? entry.find("you") : entry.end();
        if (you != entry.end() && you->is_boolean() && you->get<bool>()) {
            score = Whole(entry, "score", 0, 0, std::numeric_limits<int64_t>::max());
            return true;
        }
    }
    return true;
}
} // namespace

void ServerClient::Start(const std::string& url, std::unique_ptr<ClientStore> store,
                         std::filesystem::path replays, double timeout) {
    Stop(0.0);
    Transport& t = TheTransport();
    t.url = url;
    t.store = std::move(store);
    t.replays = std::move(replays);
    t.timeout = std::clamp(timeout, 0.5, 30.0);
    t.running = t.store != nullptr;
    StandFor("");
    settled = 0;
    failedTries = 0;
    sending = false;
    sendAgain = false;
    busy = 0; // the stop dropped what was scheduled
    ++starts;
    // What waits from an earlier start goes now, and again once the player is signed in.
    if (t.running) {
        ScheduleSend(0.0);
    }
}

void ServerClient::Stop(double drainSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(drainSeconds);
    if (engine::Threads::Available()) {
        while (busy > 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else if (drainSeconds > 0.0) {
        // Without threads an answer comes between frames, never while this waits: the runs handed over
        // are queued in the store now and their sends go out, answered or not; what is not answered
        // stays queued for the next start.
        TheWorker().WaitIdle();
    }
    TheWorker().Shutdown();
    Transport& t = TheTransport();
    if (t.store) {
        QueueHanded(*t.store, Log); // the thread is gone: what it had not stored yet is stored here
    }
    t.running = false;
    t.store.reset();
}

bool ServerClient::Running() {
    return TheTransport().running;
}

const std::string& ServerClient::Url() {
    return TheTransport().url;
}

ClientStore& ServerClient::Store() {
    Transport& t = TheTransport();
    if (!t.store) {
        throw std::logic_error("games client: no server transport");
    }
    return *t.store;
}

common::WorkerThread& ServerClient::Worker() {
    return TheWorker();
}

double ServerClient::Timeout() {
    return TheTransport().timeout;
}

void ServerClient::SetWatchReplayHook(std::function<void(const std::filesystem::path&)> hook) {
    TheTransport().watch = std::move(hook);
}

const std::function<void(const std::filesystem::path&)>& ServerClient::WatchReplayHook() {
    return TheTransport().watch;
}

void ServerClient::SetLevelNames(std::vector<std::string> names) {
    TheTransport().levels = std::move(names);
}

const std::vector<std::string>& ServerClient::LevelNames() {
    return TheTransport().levels;
}

void ServerClient::Submit(const ClientStore::Account& account, const std::vector<uint8_t>& replay) {
    // Queued before the first try, with the key every later try repeats: a run whose answer was lost
    // goes again under the same key, and the server counts it once.
    // The write is a durable commit, so it happens on the transport's thread, not in a frame.
    {
        const std::lock_guard<std::mutex> lock(handedLock);
        handed.push_back({account.server, account.id, NewKey(), replay});
    }
    ++busy;
    TheWorker().After(0.0, [] {
        if (TheTransport().store) {
            QueueHanded(Store(), Log);
        }
        ScheduleSend(0.0);
        --busy;
    });
}

void ServerClient::KeepUntilSignedIn(std::vector<uint8_t> replay) {
    const std::lock_guard<std::mutex> lock(handedLock);
    if (kept.size() < 8) {
        kept.push_back(std::move(replay));
    }
}

void ServerClient::SubmitKept(const ClientStore::Account& account) {
    {
        const std::lock_guard<std::mutex> lock(handedLock);
        for (std::vector<uint8_t>& replay : kept) {
            handed.push_back({account.server, account.id, NewKey(), std::move(replay)});
        }
        kept.clear();
    }
    if (TheTransport().store) {
        QueueHanded(Store(), Log);
    }
}

size_t ServerClient::DropKept() {
    const std::lock_guard<std::mutex> lock(handedLock);
    const size_t dropped = kept.size();
    kept.clear();
    return dropped;
}

void ServerClient::RunSoon(std::function<void()> job) {
    ++busy;
    TheWorker().After(0.0, [job = std::move(job)] {
        try {
            job();
        } catch (...) {
            --busy;
            throw;
        }
        --busy;
    });
}

void ServerClient::SendSoon() {
    ScheduleSend(0.0);
}

int ServerClient::Settled() {
    return settled;
}

void ServerClient::StandFor(const std::string& id) {
    const std::lock_guard<std::mutex> lock(standingLock);
    standingFor = id;
    standing = Standing{};
}

ServerClient::Standing ServerClient::LastStanding() {
    const std::lock_guard<std::mutex> lock(standingLock);
    return standing;
}

void ServerClient::RefreshStanding(const ClientStore::Account& account) {
    if (!StandingIsFor(account.id)) {
        return; // not the player the game is signed in as
    }
    HttpRequest mine;
    mine.path = "/v1/leaderboard/around-me?period=all&span=0";
    mine.token = account.token;
    ExchangeThen(Url(), mine, Timeout(), [account](const HttpReply& reply) {
        std::optional<int64_t> best;
        if (OwnScoreIn(reply, best)) {
            NoteStanding(account.id, [best](Standing& s) { s.best = best; });
        }
        Unlocked(account, [id = account.id](const auto& unlocked) {
            if (unlocked) {
                NoteStanding(
                    id, [count = static_cast<int>(unlocked->size())](Standing& s) { s.unlocked = count; });
            }
        });
    });
}

void ServerClient::Register(const std::string& name, std::function<void(AccountReply)> then) {
    HttpRequest request;
    request.method = "POST";
    request.path = "/v1/accounts";
    request.body = json{{"name", name}}.dump();
    ExchangeThen(Url(), request, Timeout(), [name, then = std::move(then)](const HttpReply& reply) {
        AccountReply out;
        const json body = json::parse(reply.body, nullptr, false);
        if (reply.status != 201 || !body.is_object() || !body.contains("token") ||
            !body["token"].is_string()) {
            out.offline = reply.status == 0 || reply.status >= 500;
            out.why = Reason(reply);
            Log("registration failed: " + out.why);
            then(std::move(out));
            return;
        }
        ClientStore::Account account{
            Url(), IdText(body.value("id", json())), body["token"].get<std::string>(),
            PlayerName::Clean(Text(body, "name").empty() ? name : Text(body, "name"))};
        if (account.id.empty() || account.token.empty()) {
            out.why = "the server's answer holds no account";
            then(std::move(out));
            return;
        }
        try {
            Store().SaveAccount(account);
        } catch (const std::exception& e) {
            out.why = e.what();
            then(std::move(out));
            return;
        }
        Log("registered as " + account.name);
        out.account = std::move(account);
        then(std::move(out));
    });
}

void ServerClient::Confirm(const ClientStore::Account& account, std::function<void(AccountReply)> then) {
    HttpRequest request;
    request.path = "/v1/me";
    request.token = account.token;
    ExchangeThen(Url(), request, Timeout(), [account, then = std::move(then)](const HttpReply& reply) {
        AccountReply out;
        if (reply.status == 200) {
            const json body = json::parse(reply.body, nullptr, false);
            ClientStore::Account now = account;
            if (body.is_object() && body.contains("name") && body["name"].is_string()) {
                now.name = PlayerName::Clean(body["name"].get<std::string>());
            }
            if (now.name != account.name) {
                try {
                    Store().SaveAccount(now);
                } catch (const std::exception& e) {
                    Log(std::string("the new name is not kept: ") + e.what());
                }
            }
            out.account = std::move(now);
            then(std::move(out));
            return;
        }
        out.offline = reply.status == 0 || reply.status >= 500 || reply.status == 429;
        out.why = Reason(reply);
        then(std::move(out));
    });
}

void ServerClient::Unlocked(
    const ClientStore::Account& account,
    std::function<void(std::optional<std::vector<std::pair<std::string, int64_t>>>)> then) {
    HttpRequest request;
    request.path = "/v1/achievements";
    request.token = account.token;
    ExchangeThen(Url(), request, Timeout(), [then = std::move(then)](const HttpReply& reply) {
        const json body = json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || !body.is_object() || !body.contains("achievements") ||
            !body["achievements"].is_array()) {
            then(std::nullopt);
            return;
        }
        std::vector<std::pair<std::string, int64_t>> unlocked;
        for (const json& a : body["achievements"]) {
            if (a.is_object() && a.contains("id") && a["id"].is_string()) {
                // Seconds since 1970, no later than the year 9999 (a date the clock types can hold).
                unlocked.emplace_back(a["id"].get<std::string>(), Whole(a, "at", 0, 0, 253402300799));
            }
        }
        then(std::move(unlocked));
    });
}

void ServerClient::Unlock(const ClientStore::Account& account, const std::string& achievement,
                          std::function<void(bool)> then) {
    // The id goes into the path: only the characters ids are made of, nothing that could change it.
    if (achievement.empty() || achievement.size() > 128 ||
        achievement.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.") !=
            std::string::npos) {
        Log("achievement id not sent: it is not a plain id");
        then(false);
        return;
    }
    HttpRequest request;
    request.method = "PUT";
    request.path = "/v1/achievements/" + achievement;
    request.token = account.token;
    ExchangeThen(Url(), request, Timeout(), [account, then = std::move(then)](const HttpReply& reply) {
        if (reply.status != 200) {
            Log("achievement not unlocked on the server: " + Reason(reply));
        }
        const json body = json::parse(reply.body, nullptr, false);
        const auto fresh = body.is_object() ? body.find("newlyUnlocked") : body.end();
        if (reply.status == 200 && fresh != body.end() && fresh->is_boolean() && fresh->get<bool>()) {
            RefreshStanding(account);
        }
        then(reply.status == 200);
    });
}

void ServerClient::LoadBoard(const std::optional<ClientStore::Account>& account, int level, Period period,
                             int rows, int span, std::function<void(Board)> then) {
    const std::string query = std::string("period=") +
                              (period == Period::All    ? "all"
                               : period == Period::Week ? "week"
                                                        : "day") +
                              (level >= 0 ? "&level=" + std::to_string(level) : std::string());
    HttpRequest top;
    top.path = "/v1/leaderboard?" + query + "&limit=" + std::to_string(std::clamp(rows, 1, 100));
    span = std::clamp(span, 0, 25);
    const bool overall = level < 0 && period == Period::All; // the board of the player's standing
    ExchangeThen(Url(), top, Timeout(),
                 [account, query, rows, span, overall, then = std::move(then)](const HttpReply& reply) {
                     Board board;
                     const json body = json::parse(reply.body, nullptr, false);
                     if (reply.status != 200 || !body.is_object() || !body.contains("entries") ||
                         !body["entries"].is_array()) {
                         board.why = Reason(reply);
                         then(std::move(board));
                         return;
                     }
                     const auto notABoard = [](Board& b) {
                         b.top.clear();
                         b.mine.reset();
                         b.around.clear();
                         b.ok = false;
                         b.why = "the server's answer is not a board";
                     };
                     try {
                         // No more rows than were asked for, whatever the server sends.
                         const size_t asked = static_cast<size_t>(std::clamp(rows, 1, 100));
                         for (const json& entry : body["entries"]) {
                             if (board.top.size() >= asked) {
                                 break;
                             }
                             board.top.push_back(Row(entry, false));
                         }
                     } catch (const json::exception&) {
                         notABoard(board);
                         then(std::move(board));
                         return;
                     }
                     board.ok = true;
                     if (!account) {
                         then(std::move(board));
                         return;
                     }
                     HttpRequest around;
                     around.path = "/v1/leaderboard/around-me?" + query + "&span=" + std::to_string(span);
                     around.token = account->token;
                     ExchangeThen(Url(), around, Timeout(),
                                  [board = std::move(board), notABoard, span, overall, id = account->id,
                                   then](const HttpReply& mine) mutable {
                                      std::optional<int64_t> best;
                                      if (overall && OwnScoreIn(mine, best)) {
                                          NoteStanding(id, [best](Standing& s) { s.best = best; });
                                      }
                                      try {
                                          const json rowsAround = json::parse(mine.body, nullptr, false);
                                          if (mine.status == 200 && rowsAround.is_object() &&
                                              rowsAround.contains("entries") &&
                                              rowsAround["entries"].is_array()) {
                                              board.aroundRead = true;
                                              // No more rows than asked for, whatever the server sends.
                                              const auto most = static_cast<size_t>(2 * span + 1);
                                              for (const json& entry : rowsAround["entries"]) {
                                                  if (board.around.size() >= most) {
                                                      break;
                                                  }
                                                  board.around.push_back(Row(entry, false));
                                                  if (board.around.back().own && !board.mine) {
                                                      board.mine = board.around.back();
                                                  }
                                              }
                                          }
                                      } catch (const json::exception&) {
                                          notABoard(board);
                                          then(std::move(board));
                                          return;
                                      }
                                      if (!board.mine) {
                                          board.around.clear(); // a page is only a page around the player
                                      } else {
                                          // One row of the page is the player's: the first the server marked.
                                          bool seen = false;
                                          for (BoardRow& row : board.around) {
                                              row.own = row.own && !seen;
                                              seen = seen || row.own;
                                          }
                                      }
                                      if (board.mine) {
                                          for (BoardRow& row : board.top) {
                                              row.own = row.own || (row.run == board.mine->run &&
                                                                    row.name == board.mine->name);
                                          }
                                      }
                                      then(std::move(board));
                                  });
                 });
}

void ServerClient::FetchReplay(const std::string& run,
                               std::function<void(std::optional<std::filesystem::path>, std::string)> then) {
    // The id comes from the server and goes into a path and a file name: letters and digits only.
    if (run.empty() || run.size() > 64 ||
        run.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
            std::string::npos) {
        then(std::nullopt, "that row has no replay");
        return;
    }
    HttpRequest request;
    request.path = "/v1/runs/" + run + "/replay";
    ExchangeThen(Url(), request, Timeout(), [run, then = std::move(then)](const HttpReply& reply) {
        if (reply.status != 200 || reply.body.empty()) {
            then(std::nullopt, Reason(reply));
            return;
        }
        std::error_code failed;
        const std::filesystem::path folder = TheTransport().replays;
        std::filesystem::create_directories(folder, failed);
        const std::filesystem::path file = folder / ("board-" + run + ".cfreplay");
        const std::filesystem::path part = folder / ("board-" + run + ".cfreplay.part");
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            out.write(reply.body.data(), static_cast<std::streamsize>(reply.body.size()));
            out.flush();
            if (!out) {
                std::filesystem::remove(part, failed);
                then(std::nullopt, "cannot write " + part.filename().string());
                return;
            }
        }
        std::filesystem::rename(part, file, failed);
        if (failed) {
            then(std::nullopt, "cannot write " + file.filename().string() + ": " + failed.message());
            return;
        }
        then(file, "");
    });
}

void ServerClient::SendWaiting() {
    if (!Running()) {
        return;
    }
    if (sending) {
        sendAgain = true; // the pass under way waits for an answer: one more pass once it ends
        return;
    }
    sending = true;
    sendAgain = false;
    ++busy;
    std::vector<ClientStore::Queued> waiting;
    try {
        waiting = Store().Outbox(Url());
    } catch (const std::exception& e) {
        // The store failed under a send: what is queued stays queued for the next try.
        Log(std::string("the queued runs cannot be sent now: ") + e.what());
        ScheduleSend(60.0);
        SendDone();
        return;
    }
    SendFrom(std::move(waiting), 0);
}

void ServerClient::SendDone() {
    sending = false;
    --busy;
    if (sendAgain && Running()) {
        SendWaiting();
    }
}

void ServerClient::SendFrom(std::vector<ClientStore::Queued> waiting, size_t next) {
    if (!Running()) {
        SendDone();
        return;
    }
    try {
        for (; next < waiting.size(); ++next) {
            const ClientStore::Queued& run = waiting[next];
            const std::string token = Store().TokenOf(run.server, run.accountId);
            if (!token.empty()) {
                break;
            }
            Log("a queued run of an account this device no longer has is dropped");
            Store().Drop(run.key);
            ++settled;
        }
    } catch (const std::exception& e) {
        Log(std::string("the queued runs cannot be sent now: ") + e.what());
        ScheduleSend(60.0);
        SendDone();
        return;
    }
    if (next >= waiting.size()) {
        SendDone();
        return;
    }
    const ClientStore::Queued& run = waiting[next];
    HttpRequest request;
    request.method = "POST";
    request.path = "/v1/runs";
    request.token = Store().TokenOf(run.server, run.accountId);
    request.contentType = "application/octet-stream";
    request.body.assign(run.replay.begin(), run.replay.end());
    request.headers.emplace_back("Idempotency-Key", run.key);
    const std::string key = run.key;
    ExchangeThen(
        Url(), request, std::max(Timeout(), 25.0),
        [waiting = std::move(waiting), next, key, start = starts.load()](const HttpReply& reply) mutable {
            if (start != starts) {
                return; // the transport was stopped and started again meanwhile
            }
            if (!Running()) {
                SendDone(); // stopped meanwhile: the run stays queued for the next start
                return;
            }
            try {
                const bool retry =
                    reply.status == 0 || reply.status >= 500 || reply.status == 429 || reply.status == 408;
                if (retry) {
                    Store().NoteTry(key);
                    // Doubling from 2 s up to 5 min, or what the server asked for.
                    const int fails = std::min(++failedTries, 8);
                    const double wait =
                        std::max(reply.retryAfter, std::min(300.0, 2.0 * double(1 << (fails - 1))));
                    Log("run not sent yet (" + Reason(reply) + "); next try in " + std::to_string(int(wait)) +
                        " s");
                    ScheduleSend(wait);
                    SendDone();
                    return;
                }
                failedTries = 0;
                Store().Drop(key);
                ++settled;
                if (reply.status == 200 || reply.status == 201) {
                    const json body = json::parse(reply.body, nullptr, false);
                    const int64_t score =
                        body.is_object() ? Whole(body, "score", 0, 0, std::numeric_limits<int64_t>::max())
                                         : 0;
                    Log("run recorded by the server with score " + std::to_string(score) +
                        (reply.status == 200 ? " (sent before)" : ""));
                    const ClientStore::Queued& sent = waiting[next];
                    RefreshStanding(
                        {sent.server, sent.accountId, Store().TokenOf(sent.server, sent.accountId), ""});
                } else {
                    Log("run refused by the server and dropped: " + Reason(reply));
                }
            } catch (const std::exception& e) {
                Log(std::string("the queued runs cannot be sent now: ") + e.what());
                ScheduleSend(60.0);
                SendDone();
                return;
            }
            SendFrom(std::move(waiting), next + 1);
        });
}

} // namespace sdk::gameservice
