// cratefall-server-load: how fast the server answers leaderboard reads. Starts a server in this
// process on 127.0.0.1 over a fresh SQLite store filled with players and runs, then has several
// clients read boards over keep-alive connections; bounded in requests and in time.
//   cratefall-server-load [--clients N] [--requests N] [--seconds N] [--players N]

#include "ApiServer.hpp"
#include "BoardKeys.hpp"
#include "SecretToken.hpp"
#include "Store.hpp"
#include "UnavailableVerifier.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <httplib.h>
#include <string>
#include <thread>
#include <vector>

namespace {
struct Settings {
    int clients = 8;
    long requests = 20000;
    double seconds = 20;
    int players = 2000;
};

bool Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const double v = std::atof(argv[i + 1]);
        if (flag == "--clients") {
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
} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!Parse(argc, argv, s)) {
        std::fprintf(
            stderr,
            "usage: cratefall-server-load [--clients N] [--requests N] [--seconds N] [--players N]\n");
        return 2;
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("cratefall-load-" + server::SecretToken::NewId());
    std::filesystem::create_directories(folder);
    {
        auto store = server::Store::Open("sqlite:" + (folder / "load.db").string());
        for (int p = 0; p < s.players; ++p) {
            const std::string id = server::SecretToken::NewId();
            store->CreateAccount(id, server::SecretToken::Hash(id), "Player " + std::to_string(p), 0);
            for (int r = 0; r < 3; ++r) {
                store->RecordRun(server::SecretToken::NewId(),
                                 server::NewRun{id, "k" + std::to_string(r), r % 4, p % 7,
                                                (p * 7919 + r * 104729) % 200000, 180.0, 1'700'000'000 + p,
                                                "replay", id + std::to_string(r),
                                                server::BoardKeys::Of(r % 4, 1'700'000'000 + p)});
            }
        }
        server::ServerLimits limits;
        limits.addressRate = 1e9; // every client comes from 127.0.0.1
        limits.addressBurst = 1e9;
        const server::UnavailableVerifier verifier;
        server::ApiServer api(*store, verifier, limits);
        const int port = api.Bind("127.0.0.1", 0);
        std::thread serving([&] { api.Run(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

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
                const std::string paths[] = {"/v1/leaderboard", "/v1/leaderboard?level=1&limit=20",
                                             "/v1/leaderboard?period=week"};
                for (long n; (n = issued++) < s.requests && std::chrono::steady_clock::now() < stopAt;) {
                    const auto t0 = std::chrono::steady_clock::now();
                    const auto r = client.Get(paths[n % 3]);
                    const std::chrono::duration<double, std::milli> took =
                        std::chrono::steady_clock::now() - t0;
                    if (!r || r->status != 200) {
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
        std::printf("leaderboard reads, SQLite, %d players x 3 runs, %d clients: %zu requests in %.2f s, "
                    "%.0f requests/s, p50 %.2f ms, p99 %.2f ms, %ld failed\n",
                    s.players, s.clients, all.size(), elapsed, static_cast<double>(all.size()) / elapsed,
                    pct(0.50), pct(0.99), failed.load());
    }
    std::filesystem::remove_all(folder);
    return 0;
}
