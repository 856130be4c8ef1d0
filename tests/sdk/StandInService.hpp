#pragma once
// Puts the stand-in games service into a known state for one test and back afterwards: the clock
// stopped at a fixed local time, a store in memory (or the one given), the game's registration,
// the behaviour the test asks for, and the service's thread stopped at the end.

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/platform/Locale.hpp"
#include "sdk/gameservice/GamesClient.hpp"
#include "sdk/gameservice/GamesService.hpp"

#include <chrono>
#include <memory>

namespace sdk::test {

/// The service answering after `latency` seconds and never failing.
inline gameservice::ServiceSettings Answering(double latency = 0.3) {
    gameservice::ServiceSettings s;
    s.latency = latency;
    return s;
}

class StandInService {
public:
    static std::chrono::system_clock::time_point Noon() {
        return *engine::Locale::ParseStoredDate("2026-06-15T12:00:00");
    }

    explicit StandInService(const gameservice::ServiceSettings& settings = Answering(),
                            std::unique_ptr<gameservice::ServiceStore> store = nullptr) {
        engine::Clock::StopAt(Noon());
        gameservice::GamesService::Start(store ? std::move(store) : gameservice::ServiceStore::OpenInMemory(),
                                         gameservice::Registration::Load("sdk/games_registration.xml"),
                                         settings);
        gameservice::GamesClient::SetDebugLogEnabled(false);
    }
    ~StandInService() {
        gameservice::GamesService::Stop();
        gameservice::GamesClient::Reset();
        engine::Clock::Run();
    }
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    /// The client set up and activated as the game does it.
    static void StartClient() {
        gameservice::GamesClient::InitializeInstance(gameservice::ClientConfigurationBuilder()
                                                         .RequestServerAuthCode(false)
                                                         .EnableSavedGames()
                                                         .Build());
        gameservice::GamesClient::Activate();
    }

    /// Moves the clock on by `seconds`, lets the service do what is due, then runs one frame, in which
    /// its answers reach the main thread.
    static void Pass(engine::Engine& engine, double seconds) {
        // A microsecond more, so that an answer due in exactly `seconds` is not lost to rounding.
        engine::Clock::Advance(seconds + 1e-6);
        gameservice::GamesService::WaitIdle();
        engine.Step();
    }
    /// Lets every answer due now reach the game (no time passes).
    static void Settle(engine::Engine& engine) { Pass(engine, 0.0); }
};

} // namespace sdk::test
