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
};

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string text = argv[i + 1];
        const double v = std::atof(text.c_str());
        if (flag == "--mode" && (text == "reads" || text == "submits" || text == "checks")) {
            s.mode = text;
        } else if (flag == "--replay") {
            s.replay = text;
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
} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!Parse(argc, argv, s)) {
        std::fprintf(stderr, "usage: cratefall-server-load [--mode reads|submits] [--db postgresql://...] "
                             "[--clients N] [--requests N] [--seconds N] [--players N]\n");
        return 2;
    }
    if (s.mode == "checks") {
        return Checks(s);
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("cratefall-load-" + server::SecretToken::NewId());
    std::filesystem::create_directories(folder);
    const std::string url = s.db.empty() ? "sqlite:" + (folder / "load.db").string() : s.db;
    {
        auto store = server::Store::Open(url);
        for (int p = 0; p < s.players; ++p) {
            const std::string id = server::SecretToken::NewId();
            store->CreateAccount(id, server::SecretToken::Hash(id), "Player " + std::to_string(p), 0);
            for (int r = 0; r < 3; ++r) {
                const int64_t at = 1'700'000'000 + p;
                store->RecordRun(server::SecretToken::NewId(),
                                 server::NewRun{id, "k" + std::to_string(r), r % 4, p % 7,
                                                (p * 7919 + r * 104729) % 200000, 180.0, at, "replay",
                                                id + std::to_string(r), server::BoardKeys::Of(r % 4, at)});
            }
        }
        server::ServerLimits limits;
        limits.addressRate = limits.addressBurst = 1e9; // every client comes from 127.0.0.1
        limits.submitPerMinute = limits.submitBurst = 1e9;
        limits.registerPerMinute = limits.registerBurst = 1e9;
        limits.verifyWorkers = 4;
        const ScoreFromFile verifier;
        server::ApiServer api(*store, verifier, limits);
        const int port = api.Bind("127.0.0.1", 0);
        std::thread serving([&] { api.Run(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        const bool submits = s.mode == "submits";
        std::atomic<long> issued{0};
        std::atomic<long> failed{0};
        const auto start = std::chrono::steady_clock::now();
        const auto stopAt = start + std::chrono::duration<double>(s.seconds);
        std::vector<std::vector<double>> latencies(static_cast<size_t>(s.clients));
        std::vector<std::thread> clients;
        for (int c = 0; c < s.clients; ++c) {
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                std::string token;
                if (submits) {
                    const auto r = client.Post("/v1/accounts", R"({"name":"Load"})", "application/json");
                    token = r && r->status == 201 ? nlohmann::json::parse(r->body)["token"].get<std::string>()
                                                  : "";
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
                        headers.emplace("Idempotency-Key", "n" + std::to_string(n));
                        return client.Post("/v1/runs", headers, "score " + std::to_string(n),
                                           "application/octet-stream");
                    };
                    const httplib::Result r = send();
                    const std::chrono::duration<double, std::milli> took =
                        std::chrono::steady_clock::now() - t0;
                    if (!r || r->status / 100 != 2) {
                        ++failed;
                    }
                    latencies[static_cast<size_t>(c)].push_back(took.count());
                }
            });
        }
        for (std::thread& t : clients) {
            t.join();
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        api.Stop();
        serving.join();

        std::vector<double> all;
        for (const auto& l : latencies) {
            all.insert(all.end(), l.begin(), l.end());
        }
        std::sort(all.begin(), all.end());
        const auto pct = [&](double p) {
            return all.empty() ? 0.0
                               : all[std::min(all.size() - 1,
                                              static_cast<size_t>(p * static_cast<double>(all.size())))];
        };
        std::printf("%s, %s, %d players x 3 runs, %d clients: %zu requests in %.2f s, %.0f requests/s, "
                    "p50 %.2f ms, p99 %.2f ms, %ld failed\n",
                    submits ? "run submissions (stand-in check)" : "leaderboard reads",
                    s.db.empty() ? "SQLite" : "PostgreSQL", s.players, s.clients, all.size(), elapsed,
                    static_cast<double>(all.size()) / elapsed, pct(0.50), pct(0.99), failed.load());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
