#pragma once
// The games client's transport to a Cratefall server, used instead of the embedded stand-in when the
// service settings name a server (url=...). It keeps the device's accounts and the runs waiting to
// be sent in a ClientStore, and does every HTTP exchange on a thread of its own (in the browser, which
// has none, each request goes out from the main thread without waiting for its answer); GamesClient
// hands the answers to the main thread. A finished run is sent as its replay file under an idempotency key
// kept with it, so a run is counted once however often it has to be sent again: a refusal (4xx) drops
// it with its reason logged, no answer or a server fault (5xx, 429) keeps it for a later try.

#include "sdk/common/WorkerThread.hpp"
#include "sdk/gameservice/ClientStore.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk::gameservice {

/// Static service; its state is the process's.
class ServerClient final {
public:
    ServerClient() = delete;

    /// One row of a shared board.
    struct BoardRow {
        int64_t rank = 0;
        std::string name; ///< cleaned
        int64_t score = 0;
        std::string run; ///< the run whose replay can be watched (the server's id), or empty
        int level = 0;
        bool own = false; ///< the signed-in player's
    };
    /// A board as the server answered it.
    struct Board {
        bool ok = false;
        std::string why;              ///< when not ok
        std::vector<BoardRow> top;    ///< best first
        std::optional<BoardRow> mine; ///< the player's own row, also when outside the top
        std::vector<BoardRow> around; ///< the rows around the player's own (it among them), in board order
        bool aroundRead = false;      ///< the server answered for the page around (empty: no run there yet)
    };
    /// Which scores a board counts.
    enum class Period { All, Week, Day };
    /// What the server last said of the signed-in player (the end-of-session summary): their row on
    /// the overall all-time board and the achievements unlocked there. Nothing until it has answered.
    struct Standing {
        std::optional<int64_t> best; ///< the player's score there, when on it
        std::optional<int> unlocked; ///< achievements unlocked, once the server said
    };
    /// What an exchange that gives an account ended with.
    struct AccountReply {
        std::optional<ClientStore::Account> account; ///< signed in with it
        bool offline = false;                        ///< no answer: the server could not be reached
        std::string why;                             ///< when there is no account
    };

    /// Starts the transport to `url` (ServiceSettings::CleanUrl's form) with `store`; `replays` is the
    /// folder fetched replays are written to. Tries the runs waiting in the store at once.
    static void Start(const std::string& url, std::unique_ptr<ClientStore> store,
                      std::filesystem::path replays, double timeout);
    /// Lets the sends already under way finish for up to `drainSeconds`, then stops; what is left stays
    /// queued in the store for the next start. Main thread.
    static void Stop(double drainSeconds);
    /// True between Start and Stop.
    static bool Running();
    /// The server's address.
    static const std::string& Url();
    /// The store given to Start; throws std::logic_error when not started.
    static ClientStore& Store();
    /// The transport's own thread.
    static common::WorkerThread& Worker();
    /// Seconds one exchange may take.
    static double Timeout();

    /// Sets the hook "Watch" on a board row calls, on the main thread, with the fetched replay's file.
    static void SetWatchReplayHook(std::function<void(const std::filesystem::path& replay)> hook);
    /// The hook set, possibly empty.
    static const std::function<void(const std::filesystem::path&)>& WatchReplayHook();
    /// The names of the game's levels, for the board's level choices (level 0 first).
    static void SetLevelNames(std::vector<std::string> names);
    static const std::vector<std::string>& LevelNames();

    /// Queues `replay` for the account and sends what waits. Any thread.
    static void Submit(const ClientStore::Account& account, const std::vector<uint8_t>& replay);
    /// Keeps `replay` (a run that ended while the sign-in was still on its way) until the sign-in
    /// ends: SubmitKept queues it for the account, DropKept lets it go. At most 8 are kept. Any thread.
    static void KeepUntilSignedIn(std::vector<uint8_t> replay);
    /// Queues the kept runs for `account` and sends what waits. The transport's thread.
    static void SubmitKept(const ClientStore::Account& account);
    /// Lets the kept runs go (the sign-in failed); answers how many there were. Any thread.
    static size_t DropKept();
    /// Runs `job` on the transport's thread at once; a Stop waits for it within its drain time.
    static void RunSoon(std::function<void()> job);
    /// Sends what waits now rather than at its next try. Any thread.
    static void SendSoon();
    /// Runs sent and answered for good since Start (accepted or refused).
    static int Settled();
    /// From now on the standing is the account `id`'s (empty: nobody's); what was known is forgotten,
    /// and answers that come later for another account are not taken. Any thread.
    static void StandFor(const std::string& id);
    /// What the server last said of the account given to StandFor. Any thread.
    static Standing LastStanding();
    /// Asks the server for the account's standing (its board row, its achievements). The transport's
    /// thread; the accepted runs and new unlocks ask again by themselves.
    static void RefreshStanding(const ClientStore::Account& account);

    // Exchanges, started on the transport's thread only. Each answer goes to `then`: on Linux on the
    // transport's thread before the call returns; in the browser, where the request goes out without
    // waiting, on the main thread from its queue once the answer (or the timeout) has come.
    /// A new account named `name`.
    static void Register(const std::string& name, std::function<void(AccountReply)> then);
    /// Whether the server still knows `account` (and its name there).
    static void Confirm(const ClientStore::Account& account, std::function<void(AccountReply)> then);
    /// The account's unlocked achievements (id, Unix time), or nothing when the server did not say.
    static void
    Unlocked(const ClientStore::Account& account,
             std::function<void(std::optional<std::vector<std::pair<std::string, int64_t>>>)> then);
    /// Unlocks an achievement; true when the server took it.
    static void Unlock(const ClientStore::Account& account, const std::string& achievement,
                       std::function<void(bool)> then);
    /// A board: `level` -1 for the overall one; the top `rows`, and for an account its own row with up
    /// to `span` rows (0 to 25) above and below it.
    static void LoadBoard(const std::optional<ClientStore::Account>& account, int level, Period period,
                          int rows, int span, std::function<void(Board)> then);
    /// Fetches a run's replay into the replays folder; the file, or nothing and why.
    static void FetchReplay(const std::string& run,
                            std::function<void(std::optional<std::filesystem::path>, std::string why)> then);
    /// Tries every run waiting, oldest first, until one must wait (no answer, 5xx, 429). One pass at a
    /// time: a call while a pass waits for its answer runs another pass after it.
    static void SendWaiting();

private:
    static void SendFrom(std::vector<ClientStore::Queued> waiting, size_t next);
    static void SendDone();
};

} // namespace sdk::gameservice
