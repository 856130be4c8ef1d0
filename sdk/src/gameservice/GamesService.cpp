/*
 * Keeps the state of the games service for the whole process: a record store, registration,
 * settings, random draws and a log in one static object, and a worker thread in another. Start
 * puts a new store in place and counts the service as running only if that store is not null; Stop
 * ends the worker and then drops the store. Summarize reports the player from the server client
 * when that is running, and from the local store otherwise.
 */
#include "sdk/gameservice/GamesService.hpp"

#include "engine/core/MainThreadQueue.hpp"
#include "sdk/gameservice/GamesClient.hpp"
#include "sdk/gameservice/ServerClient.hpp"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace sdk::gameservice {

namespace {
struct Host {
    std::unique_ptr<ServiceStore> store;
    Registration games;
    ServiceSettings settings;
    std::mt19937_64 draws{1};
    std::vector<std::string> sent;
    bool running = false;
};

Host& TheHost() {
    static Host host;
    return host;
}

common::WorkerThread& TheWorker() {
    static common::WorkerThread worker;
    return worker;
}
} // namespace

void GamesService::Start(std::unique_ptr<ServiceStore> store, Registration registration,
                         ServiceSettings settings) {
    // Any earlier run ends first, so the worker is shut down before the store and settings it may
    // be using are replaced.
    Stop();
    Host& h = TheHost();
    h.store = std::move(store);
    h.games = std::move(registration);
    h.settings = settings;
    // Seeding on each start makes the same seed give Roll the same sequence of draws again.
    h.draws.seed(settings.seed);
    h.sent.clear();
    h.running = h.store != nullptr;
    GamesClient::Reset();
}

std::unique_ptr<ServiceStore> GamesService::OpenStore(const std::string& file) {
    try {
        return ServiceStore::OpenFile(file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the games service keeps its records for this run only\n",
                     e.what());
        return ServiceStore::OpenInMemory();
    }
}

void GamesService::Stop() {
    // The worker goes before the store: Store() hands out a plain reference, which would dangle in
    // a job still running after the reset below. Registration, settings and the sent log stay
    // readable after a stop.
    TheWorker().Shutdown();
    Host& h = TheHost();
    h.running = false;
    h.store.reset();
}

bool GamesService::Running() {
    return TheHost().running;
}

void GamesService::WaitIdle() {
    TheWorker().WaitIdle();
}

int GamesService::Waiting() {
    return TheWorker().Waiting();
}

const std::vector<std::string>& GamesService::SentLog() {
    return TheHost().sent;
}

void GamesService::ClearSentLog() {
    TheHost().sent.clear();
}

GamesService::PlayerSummary GamesService::Summarize(const std::string& leaderboard) {
    PlayerSummary summary;
    Host& h = TheHost();
    if (!h.running) {
        return summary;
    }
    if (ServerClient::Running()) {
        // The server keeps this player's records, not the stand-in: what it said, or nothing yet.
        summary.signedIn = GamesClient::IsAuthenticated();
        if (summary.signedIn) {
            const ServerClient::Standing standing = ServerClient::LastStanding();
            summary.name = GamesClient::PlayerName();
            summary.best = standing.best;
            summary.unlocked = standing.unlocked.value_or(0);
        }
        return summary;
    }
    try {
        const std::optional<int64_t> account = h.store->DeviceAccount();
        if (!account) {
            return summary;
        }
        summary.signedIn = GamesClient::IsAuthenticated();
        summary.name = h.store->AccountName(*account);
        summary.unlocked = static_cast<int>(h.store->UnlockedBy(*account).size());
        if (const auto entry = h.store->EntryOf(leaderboard, *account)) {
            summary.best = entry->score;
        }
    } catch (const std::exception& e) {
        // A summary is a report: a store that cannot answer makes it say nothing, not end the program.
        std::fprintf(stderr, "cratefall: %s; the summary leaves the service out\n", e.what());
        // A fresh summary, because the one above may already hold a name or a sign-in from before
        // the throw.
        return PlayerSummary{};
    }
    return summary;
}

ServiceSettings& GamesService::Settings() {
    return TheHost().settings;
}

const Registration& GamesService::Games() {
    return TheHost().games;
}

// Throws before Start, after Stop, and after a Start that was given a null store.
ServiceStore& GamesService::Store() {
    Host& h = TheHost();
    if (!h.store) {
        throw std::logic_error("games service: not started");
    }
    return *h.store;
}

common::WorkerThread& GamesService::Worker() {
    return TheWorker();
}

bool GamesService::Roll(double p) {
    if (p <= 0.0) {
        return false;
    }
    if (p >= 1.0) {
        return true;
    }
    // The top 53 bits of a draw, scaled by 2^-53, give an even value from 0 up to but not
    // including 1. With p = 0.25 the roll succeeds when those bits are below 2^51. The early
    // returns above use up no draw.
    return static_cast<double>(TheHost().draws() >> 11) * 0x1.0p-53 < p;
}

void GamesService::Log(const std::string& line) {
    TheHost().sent.push_back(line);
    if (GamesClient::DebugLogEnabled()) {
        std::fprintf(stderr, "gameservice: %s\n", line.c_str());
    }
}

} // namespace sdk::gameservice
