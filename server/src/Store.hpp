#pragma once
// Where accounts, runs and achievements live. Every value that came from outside reaches the database
// as a bound parameter, never as SQL text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account final {
    std::string id;
    std::string name;
};

/// A verified run to record. `replay` is the file's bytes.
struct NewRun final {
    std::string accountId;
    std::string idempotencyKey;
    int level = 0;
    int character = 0;
    int64_t score = 0;
    double seconds = 0.0;
    int64_t createdAt = 0; ///< Unix seconds.
    std::string replay;
    /// Identifies the play; a second run with the same fingerprint is not recorded.
    std::string fingerprint;
    /// The boards the run is on (BoardQuery keys); on each it replaces the player's row if better.
    std::vector<std::string> boards;
};

/// A recorded run, as the client is told about it.
struct RecordedRun final {
    std::string id;
    int level = 0;
    int character = 0;
    int64_t score = 0;
    double seconds = 0.0;
    /// True when the idempotency key had been seen before: nothing new was recorded.
    bool duplicate = false;
    /// True when another run (of any account) already recorded this play: nothing was recorded.
    bool taken = false;
};

/// Which board, by its key: "all", "week:D" or "day:D" (D: the first day, in days since 1970-01-01
/// UTC), each alone (overall) or followed by ":level:N".
struct BoardQuery final {
    std::string key;
};

/// One row of a board: each player's best run.
struct BoardEntry final {
    int64_t rank = 0; ///< Players with the same score share a rank.
    std::string runId;
    std::string accountId;
    std::string name;
    int64_t score = 0;
    int level = 0;
    int character = 0;
    int64_t at = 0; ///< Unix seconds.
};

/// An achievement an account has unlocked.
struct Unlocked final {
    std::string id;
    int64_t at = 0;
};

/// Thread-safe: the server calls it from many request threads at once. Operations throw
/// std::runtime_error when the database cannot be reached.
class Store {
public:
    virtual ~Store() = default;

    /// Opens `url`: "sqlite:FILE" or "postgresql://..." (also "postgres://"). Creates the tables
    /// when missing. Throws std::runtime_error with a reason on a bad URL or an unreachable database.
    static std::unique_ptr<Store> Open(const std::string& url);

    /// Throws when the database does not answer.
    virtual void Ping() = 0;
    virtual void CreateAccount(const std::string& id, const std::string& tokenHash, const std::string& name,
                               int64_t createdAt) = 0;
    virtual std::optional<Account> FindAccount(const std::string& tokenHash) = 0;
    /// Gives the account `id` the (already cleaned) `name`; its rows on every board show it at once.
    virtual void RenameAccount(const std::string& id, const std::string& name) = 0;
    /// The run recorded earlier under this account's `key`, if any.
    virtual std::optional<RecordedRun> FindRun(const std::string& accountId, const std::string& key) = 0;
    /// Records `run` under a new id `runId`, unless its key was recorded already (then returns that
    /// earlier run, marked duplicate) or its fingerprint was (then returns it marked taken). Safe
    /// against two processes recording the same run at once.
    virtual RecordedRun RecordRun(const std::string& runId, const NewRun& run) = 0;
    /// The best `limit` players of a board.
    virtual std::vector<BoardEntry> Top(const BoardQuery& board, size_t limit) = 0;
    /// The rows from `span` above to `span` below the account's own row; empty when it has none.
    virtual std::vector<BoardEntry> Around(const BoardQuery& board, const std::string& accountId,
                                           size_t span) = 0;
    virtual std::optional<std::string> Replay(const std::string& runId) = 0;
    /// True when newly unlocked, false when it was already.
    virtual bool Unlock(const std::string& accountId, const std::string& achievement, int64_t at) = 0;
    virtual std::vector<Unlocked> Achievements(const std::string& accountId) = 0;

protected:
    /// Fills in the ranks of `rows`, consecutive rows of a board in order whose first row is at
    /// position `firstPosition` (from 1) and has `higher` rows with a greater score above it.
    static void Rank(std::vector<BoardEntry>& rows, int64_t firstPosition, int64_t higher);
};

} // namespace server
