// cratefall-server-load: how fast the server answers. Starts a server in this process on 127.0.0.1
// over a fresh store (a SQLite file in a temporary folder, or the PostgreSQL database given), fills it
// with players and runs, then has several clients make requests over keep-alive connections; bounded
// in requests and in time.
//   cratefall-server-load [--mode reads|submits] [--db postgresql://...] [--clients N] [--requests N]
//                         [--seconds N] [--players N]
// "reads" reads boards. "submits" sends runs whose check is a stand-in that reads the score from the
// file: it measures the HTTP, queue and store path, not the playback.
//   cratefall-server-load --mode checks --replay FILE [--clients N] [--requests N] [--seconds N]
// "checks" plays FILE back as the server does (a forked check per run), from N workers at once, and
// reports checks per second and the CPU time each took (the server's and its children's together).
//   cratefall-server-load --servers PORT,PORT,... [--mode reads|submits] [--replays DIR]
//                         [--accepted FILE] [--db URL --players N] ...
// With --servers the clients talk to server processes already running on 127.0.0.1 (client i to
// the i-th port, round the list), each client with an account of its own. "submits" then sends the
// real replays in DIR (a run already on the board is refused as taken after its check: it costs a
// playback all the same). --accepted appends the id of every run answered as accepted to FILE as
// the answer comes. --db with --players fills that store first, for reads.

#include "ApiServer.hpp"
#include "BoardKeys.hpp"
#include "ChildVerifier.hpp"
#include "SecretToken.hpp"
#include "Store.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {
struct Settings {
    std::string mode = "reads";
    std::string db;
    std::string replay;
    int clients = 8;
    long requests = 20000;
    double seconds = 20;
    int players = 2000;
    std::vector<int> ports;
    std::string replays;
    std::string accepted;
};

std::vector<int> Ports(const std::string& text) {
    std::vector<int> ports;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        const int port = std::atoi(text.substr(from, comma - from).c_str());
        if (port <= 0 || port > 65535) {
            return {};
        }
        ports.push_back(port);
        from = comma + 1;
    }
    return ports;
}

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string text = argv[i + 1];
        const double v = std::atof(text.c_str());
        if (flag == "--mode" && (text == "reads" || text == "submits" || text == "checks")) {
            s.mode = text;
        } else if (flag == "--replay") {
            s.replay = text;
        } else if (flag == "--replays") {
            s.replays = text;
        } else if (flag == "--accepted") {
            s.accepted = text;
        } else if (flag == "--servers") {
            s.ports = Ports(text);
            if (s.ports.empty()) {
                return false;
            }
        } else if (flag == "--db" && text.starts_with("postgresql://")) {
            s.db = text;
        } else if (flag == "--clients") {
            s.clients = std::clamp(static_cast<int>(v), 1, 64);
        } else if (flag == "--requests") {
            s.requests = std::clamp(static_cast<long>(v), 1L, 1'000'000L);
        } else if (flag == "--seconds") {
            s.seconds = std::clamp(v, 1.0, 120.0);
        } else if (flag == "--players") {
            s.players = std::clamp(static_cast<int>(v), 1, 100'000);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

/// Takes the score from the file ("score N"): stands in for the playback in "submits".
class ScoreFromFile final : public server::RunVerifier {
public:
    server::Verdict Verify(std::string_view replay, const server::VerifyLimits&) const override {
        server::Verdict v;
        v.verified = replay.starts_with("score ");
        v.score = v.verified ? std::atoll(std::string(replay.substr(6)).c_str()) : 0;
        v.secondsPlayed = 180;
        return v;
    }
};
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Plays one replay back over and over from `s.clients` workers, as the server's pool does.
int Checks(const Settings& s) {
    std::ifstream in(s.replay, std::ios::binary);
    const std::string replay{std::istreambuf_iterator<char>(in), {}};
    if (replay.empty()) {
        std::fprintf(stderr, "cratefall-server-load: --mode checks needs --replay FILE\n");
        return 2;
    }
    const double cpuBefore = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    std::atomic<long> verified{0};
    std::atomic<long> refused{0};
    {
        const server::ChildVerifier verifier(
            server::ChildVerifier::OwnProgram().empty()
                ? std::string()
                : (std::filesystem::path(server::ChildVerifier::OwnProgram()).parent_path() /
                   "cratefall-server")
                      .string());
        std::atomic<long> issued{0};
        const auto stopAt = start + std::chrono::duration<double>(s.seconds);
        std::vector<std::thread> workers;
        for (int w = 0; w < s.clients; ++w) {
            workers.emplace_back([&] {
                for (long n; (n = issued++) < s.requests && std::chrono::steady_clock::now() < stopAt;) {
                    const server::Verdict v = verifier.Verify(
                        replay, {3600.0, std::chrono::steady_clock::now() + std::chrono::seconds(20)});
                    ++(v.verified ? verified : refused);
                }
            });
        }
        for (std::thread& t : workers) {
            t.join();
        }
    } // the forking children go with the verifier: their checks' CPU time is counted once they have
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    const long done = verified + refused;
    std::printf("replay checks, %d workers: %ld in %.2f s (%ld verified), %.1f checks/s, %.1f ms of CPU "
                "each, %.1f checks/s per core busy\n",
                s.clients, done, elapsed, verified.load(), static_cast<double>(done) / elapsed,
                1000.0 * cpu / static_cast<double>(std::max(done, 1L)),
                cpu > 0 ? static_cast<double>(done) / cpu : 0.0);
    return refused == 0 ? 0 : 1;
}
void Fill(server::Store& store, int players) {
    for (int p = 0; p < players; ++p) {
        const std::string id = server::SecretToken::NewId();
        store.CreateAccount(id, server::SecretToken::Hash(id), "Player " + std::to_string(p), 0);
        for (int r = 0; r < 3; ++r) {
            const int64_t at = 1'700'000'000 + p;
            store.RecordRun(server::SecretToken::NewId(),
                            server::NewRun{id, "k" + std::to_string(r), r % 4, p % 7,
                                           (p * 7919 + r * 104729) % 200000, 180.0, at, "replay",
                                           id + std::to_string(r), server::BoardKeys::Of(r % 4, at)});
        }
    }
}

struct Tally {
    std::vector<double> latencies; // milliseconds, sorted
    double seconds = 0.0;
    long accepted = 0;          // 201
    long taken = 0;             // 409: verified, and already on the board
    long failed = 0;            // no answer, or anything else
    double firstFailure = -1.0; // seconds from the start; -1: none
    double lastFailure = -1.0;
};

Tally RunClients(const Settings& s, const std::vector<int>& ports, const std::vector<std::string>& replays,
                 const std::vector<std::string>& tokens) {
    const bool submits = s.mode == "submits";
    std::atomic<long> issued{0};
    std::atomic<long> accepted{0};
    std::atomic<long> taken{0};
    std::atomic<long> failed{0};
    std::mutex failureMutex;
    double firstFailure = -1.0;
    double lastFailure = -1.0;
    std::mutex acceptedMutex;
    FILE* acceptedFile = s.accepted.empty() ? nullptr : std::fopen(s.accepted.c_str(), "a");
    const std::string runKey = server::SecretToken::NewId();
    const auto start = std::chrono::steady_clock::now();
    const auto stopAt = start + std::chrono::duration<double>(s.seconds);
    std::vector<std::vector<double>> latencies(static_cast<size_t>(s.clients));
    std::vector<std::thread> clients;
    for (int c = 0; c < s.clients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", ports[static_cast<size_t>(c) % ports.size()]);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30);
            std::string token = tokens.empty() ? std::string() : tokens[static_cast<size_t>(c)];
            if (submits && token.empty()) {
                for (int attempt = 0; attempt < 50 && token.empty(); ++attempt) {
                    const auto r = client.Post("/v1/accounts", R"({"name":"Load"})", "application/json");
                    if (r && r->status == 201) {
                        token = nlohmann::json::parse(r->body)["token"].get<std::string>();
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                }
            }
            const httplib::Headers auth{{"Authorization", "Bearer " + token}};
            const std::string paths[] = {"/v1/leaderboard", "/v1/leaderboard?level=1&limit=20",
                                         "/v1/leaderboard?period=week"};
            for (long n; (n = issued++) < s.requests && std::chrono::steady_clock::now() < stopAt;) {
                const auto t0 = std::chrono::steady_clock::now();
                const auto send = [&] {
                    if (!submits) {
                        return client.Get(paths[n % 3]);
                    }
                    httplib::Headers headers = auth;
                    headers.emplace("Idempotency-Key", runKey + "-" + std::to_string(n));
                    const std::string body = replays.empty()
                                                 ? "score " + std::to_string(n)
                                                 : replays[static_cast<size_t>(n) % replays.size()];
                    return client.Post("/v1/runs", headers, body, "application/octet-stream");
                };
                const httplib::Result r = send();
                const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - t0;
                if (r && r->status == 201) {
                    ++accepted;
                    if (acceptedFile != nullptr) {
                        const std::string id =
                            nlohmann::json::parse(r->body, nullptr, false).value("run", "");
                        const std::scoped_lock lock(acceptedMutex);
                        std::fprintf(acceptedFile, "%s\n", id.c_str());
                        std::fflush(acceptedFile);
                    }
                } else if (r && r->status == 409) {
                    ++taken;
                } else if (!r || r->status / 100 != 2) {
                    ++failed;
                    const double at = std::chrono::duration<double>(t0 - start).count();
                    const std::scoped_lock lock(failureMutex);
                    firstFailure = firstFailure < 0 ? at : std::min(firstFailure, at);
                    lastFailure = std::max(lastFailure, at);
                }
                latencies[static_cast<size_t>(c)].push_back(took.count());
            }
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    if (acceptedFile != nullptr) {
        std::fclose(acceptedFile);
    }
    Tally tally;
    tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& l : latencies) {
        tally.latencies.insert(tally.latencies.end(), l.begin(), l.end());
    }
    std::sort(tally.latencies.begin(), tally.latencies.end());
    tally.accepted = accepted;
    tally.taken = taken;
    tally.failed = failed;
    tally.firstFailure = firstFailure;
    tally.lastFailure = lastFailure;
    return tally;
}

void Report(const Settings& s, const Tally& t, bool external, bool standIn) {
    const auto pct = [&](double p) {
        return t.latencies.empty()
                   ? 0.0
                   : t.latencies[std::min(t.latencies.size() - 1,
                                          static_cast<size_t>(p * static_cast<double>(t.latencies.size())))];
    };
    const bool submits = s.mode == "submits";
    const std::string what = !submits  ? "leaderboard reads"
                             : standIn ? "run submissions (stand-in check)"
                                       : "run submissions (real replays, played back)";
    const std::string where = external ? std::to_string(s.ports.size()) + " server process(es)"
                                       : std::string(s.db.empty() ? "SQLite" : "PostgreSQL") + ", " +
                                             std::to_string(s.players) + " players x 3 runs";
    std::printf("%s, %s, %d clients: %zu requests in %.2f s, %.0f requests/s, p50 %.2f ms, p99 %.2f ms, "
                "%ld accepted, %ld already on the board, %ld failed\n",
                what.c_str(), where.c_str(), s.clients, t.latencies.size(), t.seconds,
                static_cast<double>(t.latencies.size()) / t.seconds, pct(0.50), pct(0.99), t.accepted,
                t.taken, t.failed);
    if (t.failed > 0) {
        std::printf("  the failed ones were sent between %.2f s and %.2f s from the start\n", t.firstFailure,
                    t.lastFailure);
    }
}
} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!Parse(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: cratefall-server-load [--mode reads|submits|checks] [--db postgresql://...] "
                     "[--clients N] [--requests N] [--seconds N] [--players N] [--servers PORT,...] "
                     "[--replays DIR] [--accepted FILE] [--replay FILE]\n");
        return 2;
    }
    if (s.mode == "checks") {
        return Checks(s);
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("cratefall-load-" + server::SecretToken::NewId());
    std::filesystem::create_directories(folder);
    const std::string url = s.db.empty() ? "sqlite:" + (folder / "load.db").string() : s.db;
    std::vector<std::string> replays;
    if (!s.replays.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(s.replays)) {
            std::ifstream in(entry.path(), std::ios::binary);
            replays.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::sort(replays.begin(), replays.end());
    }
    {
        const bool external = !s.ports.empty();
        std::unique_ptr<server::Store> store;
        std::vector<std::string> tokens;
        if (!external || !s.db.empty()) {
            store = server::Store::Open(url);
            Fill(*store, s.players);
        }
        // Against running servers, the clients' accounts are made in their store directly: the
        // servers' limits on new accounts per address would hold back a crowd from one address.
        for (int c = 0; external && store && c < s.clients; ++c) {
            tokens.push_back(server::SecretToken::NewToken());
            store->CreateAccount(server::SecretToken::NewId(), server::SecretToken::Hash(tokens.back()),
                                 "Load " + std::to_string(c), 0);
        }
        server::ServerLimits limits;
        limits.addressRate = limits.addressBurst = 1e9; // every client comes from 127.0.0.1
        limits.submitPerMinute = limits.submitBurst = 1e9;
        limits.registerPerMinute = limits.registerBurst = 1e9;
        limits.verifyWorkers = 4;
        const ScoreFromFile verifier;
        std::unique_ptr<server::ApiServer> api;
        std::thread serving;
        std::vector<int> ports = s.ports;
        if (!external) {
            api = std::make_unique<server::ApiServer>(*store, verifier, limits);
            ports.push_back(api->Bind("127.0.0.1", 0));
            serving = std::thread([&] { api->Run(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const Tally tally = RunClients(s, ports, replays, tokens);
        if (api) {
            api->Stop();
            serving.join();
        }
        Report(s, tally, external, replays.empty());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
