#pragma once

#include "Store.hpp"

#include <condition_variable>
#include <mutex>
#include <vector>

struct sqlite3;

namespace server {

/// The embedded store: one SQLite file in WAL mode, a few connections shared by the request threads.
/// Meant for one server process.
class SqliteStore final : public Store {
public:
    /// Opens (creating when missing) `file`. Throws std::runtime_error with SQLite's reason.
    explicit SqliteStore(const std::string& file);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void Ping() override;
    void CreateAccount(const std::string& id, const std::string& tokenHash, const std::string& name,
                       int64_t createdAt) override;
    std::optional<Account> FindAccount(const std::string& tokenHash) override;
    void RenameAccount(const std::string& id, const std::string& name) override;
    std::optional<RecordedRun> FindRun(const std::string& accountId, const std::string& key) override;
    RecordedRun RecordRun(const std::string& runId, const NewRun& run) override;
    std::vector<BoardEntry> Top(const BoardQuery& board, size_t limit) override;
    std::vector<BoardEntry> Around(const BoardQuery& board, const std::string& accountId,
                                   size_t span) override;
    std::optional<std::string> Replay(const std::string& runId) override;
    bool Unlock(const std::string& accountId, const std::string& achievement, int64_t at) override;
    std::vector<Unlocked> Achievements(const std::string& accountId) override;

private:
    /// A connection taken from the pool for one operation; goes back when destroyed.
    class Lease;

    std::mutex mutex;
    std::condition_variable released;
    std::vector<sqlite3*> idle;
    std::vector<sqlite3*> all;
};

} // namespace server
