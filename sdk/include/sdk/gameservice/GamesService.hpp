#pragma once
// The embedded stand-in games service behind the client: its store, the games registered with it,
// its behaviour settings and its own worker thread. The program starts it once with a store in the
// data folder; tests start it with a store in memory. Its answers reach the game through
// engine::MainThreadQueue, so every callback runs on the main thread during a frame.

#include "sdk/common/WorkerThread.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServiceSettings.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sdk::gameservice {

/// Static service; its state is the process's, not an engine's.
class GamesService final {
public:
    /// Static service only.
    GamesService() = delete;

    /// Starts the service with `store`, the games it knows and its behaviour; forgets the client's
    /// signed-in player and configuration (a fresh start of the program). Main thread.
    static void Start(std::unique_ptr<ServiceStore> store, Registration registration,
                      ServiceSettings settings);
    /// Opens the service's file in the data folder, or (with a warning) a store in memory when the file
    /// cannot be used, so the game goes on without a service memory rather than not at all.
    static std::unique_ptr<ServiceStore> OpenStore(const std::string& file);
    /// Stops the worker (dropping what it had not done) and the service. Main thread.
    static void Stop();
    /// True between Start and Stop.
    static bool Running();

    /// Blocks until no answer is due (a stopped clock: advance it, then wait).
    static void WaitIdle();
    /// Jobs waiting on the service's thread, due or not.
    static int Waiting();

    /// What the client sent, oldest first, e.g. "authenticate interactive", "progress <id> 100",
    /// "score <board> 12000" (tests and the debug log). Main thread.
    static const std::vector<std::string>& SentLog();
    /// Empties the sent log. Main thread.
    static void ClearSentLog();

    /// The device's signed-in player as the service records it (the end-of-run summary; reads the
    /// store directly, so only while no call is in flight). With a Cratefall server: the signed-in
    /// player as the server last described them, best and achievements empty until it has answered.
    struct PlayerSummary {
        bool signedIn = false;       ///< a player is signed in on this device
        std::string name;            ///< that player's name (empty when signed out)
        int unlocked = 0;            ///< achievements unlocked on the service
        std::optional<int64_t> best; ///< best score on the leaderboard asked for
    };
    /// The summary for `leaderboard`; all empty while the service is not running or its store cannot
    /// answer (with a line on stderr). Main thread.
    static PlayerSummary Summarize(const std::string& leaderboard);

    // For the client and the service's screens.
    /// The behaviour given to Start; changes apply to later calls. Main thread.
    static ServiceSettings& Settings();
    /// The games given to Start. Main thread.
    static const Registration& Games();
    /// The store given to Start, owned by the service until Stop; throws std::logic_error when not started.
    /// Any thread (its calls are serialised).
    static ServiceStore& Store();
    /// The service's own thread, which lives until the program ends; Stop empties it.
    static common::WorkerThread& Worker();
    /// True with probability `p`, from the service's own seeded draws (main thread).
    static bool Roll(double p);
    /// Adds a line to the sent log (and to stderr while the client's debug log is on).
    static void Log(const std::string& line);
};

} // namespace sdk::gameservice
