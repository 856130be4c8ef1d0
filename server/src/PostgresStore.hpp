#pragma once

#include "Store.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace server {

/// The store for scale: PostgreSQL through libpqxx. Any number of server processes may share one
/// database; everything they must agree on (accounts, runs, idempotency keys) lives in it. A broken
/// connection is dropped and the operation tried once more on a fresh one, so a restarted database
/// is picked up again without restarting the server.
class PostgresStore final : public Store {
public:
    /// Connects to `url` and creates the tables when missing. Throws std::runtime_error on failure.
    explicit PostgresStore(std::string url);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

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
    /// Runs `work` on a pooled connection; reconnects and tries once more when the connection broke.
    /// One libpqxx connection (its type is an alias there, so it is wrapped to be declared here).
    struct Connection;
    void With(const std::function<void(Connection&)>& work);
    std::unique_ptr<Connection> Connect() const;

    const std::string url;
    std::mutex mutex;
    std::condition_variable released;
    std::vector<std::unique_ptr<Connection>> idle;
    size_t open = 0;
};

} // namespace server
