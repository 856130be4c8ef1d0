/*
 * Each public method passes a lambda to With, which lends it one pooled connection, retries once
 * if that connection broke, and turns libpqxx errors into std::runtime_error. The mutex guards
 * `idle` and `open`, where `open` counts idle and lent connections together. Single reads run in a
 * nontransaction, while writes use a transaction that rolls back unless commit is reached. Because
 * a lambda may run twice, it must leave its captured results correct on a second pass.
 */
#include "PostgresStore.hpp"

#include "StoreSql.hpp"

#include <algorithm>
#include <pqxx/pqxx>
#include <stdexcept>

namespace server {

struct PostgresStore::Connection final {
    explicit Connection(const std::string& url) : c(url) {}
    pqxx::connection c;
};

namespace {
// Cap for one store object, so for one process. A ninth simultaneous caller waits in With until a
// connection or a slot comes back.
constexpr size_t MaxConnections = 8;
// Taken while the tables are created, so that server processes starting together do not race on it.
constexpr int64_t SchemaLock = 0x43726174; // "Crat"

// Reads columns by position, so the select lists of the board queries must keep this order. The
// leading 0 is a placeholder that Rank replaces once the whole page is known.
std::vector<BoardEntry> ReadBoard(const pqxx::result& rows) {
    std::vector<BoardEntry> out;
    for (const auto& r : rows) {
        out.push_back({0, r[0].as<std::string>(), r[1].as<std::string>(), r[2].as<std::string>(),
                       r[3].as<int64_t>(), r[4].as<int>(), r[5].as<int>(), r[6].as<int64_t>()});
    }
    return out;
}

// The final true marks a run read back from the database; RecordRun sets false there for one it
// has just inserted.
RecordedRun ReadRun(const pqxx::row& r) {
    return {r[0].as<std::string>(), r[1].as<int>(),    r[2].as<int>(),
            r[3].as<int64_t>(),     r[4].as<double>(), true};
}
} // namespace

PostgresStore::PostgresStore(std::string url) : url(std::move(url)) {
    try {
        auto conn = Connect();
        pqxx::work tx(conn->c);
        // The lock belongs to the transaction, so commit, or the rollback after an error, releases
        // it without an explicit unlock.
        tx.exec_params("SELECT pg_advisory_xact_lock($1)", SchemaLock);
        tx.exec(sql::PostgresSchema);
        tx.commit();
        // The connection that created the schema becomes the pool's first member, and `open` must
        // count it or the cap would be off by one.
        idle.push_back(std::move(conn));
        open = 1;
    } catch (const pqxx::failure& e) {
        throw std::runtime_error(std::string("postgresql: ") + e.what());
    }
}

PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresStore::Connection> PostgresStore::Connect() const {
    auto conn = std::make_unique<Connection>(url);
    // No statement may hold a request thread for long, whatever the database is busy with.
    {
        // Outside a transaction block the SET lasts for the whole session; inside one, a rollback
        // would undo it. The braces end this transaction before the connection is handed on, since
        // libpqxx allows one at a time per connection.
        pqxx::nontransaction tx(conn->c);
        tx.exec("SET statement_timeout = 5000");
    }
    return conn;
}

// Lends `work` a connection, blocking while all are in use. Every way out passes through giveBack
// exactly once, otherwise a slot would be lost for good and callers could end up waiting forever.
void PostgresStore::With(const std::function<void(Connection&)>& work) {
    std::unique_ptr<Connection> conn;
    {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !idle.empty() || open < MaxConnections; });
        if (!idle.empty()) {
            conn = std::move(idle.back());
            idle.pop_back();
        } else {
            // The slot is claimed under the lock but connected later, outside it, so a slow
            // connect doesn't hold up other callers and the cap still holds.
            ++open;
        }
    }
    // A null connection means the slot is given up: `open` drops by one and a waiter may open a
    // new connection in its place.
    const auto giveBack = [&](std::unique_ptr<Connection> c) {
        {
            const std::scoped_lock lock(mutex);
            if (c) {
                idle.push_back(std::move(c));
            } else {
                --open;
            }
        }
        released.notify_one();
    };
    for (int attempt = 0;; ++attempt) {
        try {
            // True for a freshly claimed slot, for an idle connection found closed, and on the
            // second attempt after the reset below.
            if (!conn || !conn->c.is_open()) {
                conn = Connect();
            }
            work(*conn);
            giveBack(std::move(conn));
            // broken_connection derives from pqxx::failure, so this handler has to come before the
            // general one.
            return;
        } catch (const pqxx::broken_connection& e) {
            conn.reset();
            if (attempt == 0) {
                continue;
            }
            giveBack(nullptr);
            throw std::runtime_error(std::string("postgresql: ") + e.what());
        } catch (const pqxx::failure& e) {
            // The statement failed but the connection is kept for the next caller. If Connect
            // itself failed, `conn` is null here and giveBack frees the slot instead.
            giveBack(std::move(conn));
            throw std::runtime_error(std::string("postgresql: ") + e.what());
        } catch (...) {
            giveBack(std::move(conn));
            throw;
        }
    }
}

void PostgresStore::Ping() {
    With([](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        tx.exec("SELECT 1");
    });
}

void PostgresStore::CreateAccount(const std::string& id, const std::string& tokenHash,
                                  const std::string& name, int64_t createdAt) {
    With([&](Connection& conn) {
        pqxx::work tx(conn.c);
        tx.exec_params(sql::InsertAccount, id, tokenHash, name, createdAt);
        tx.commit();
    });
}

std::optional<Account> PostgresStore::FindAccount(const std::string& tokenHash) {
    std::optional<Account> found;
    With([&](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        const pqxx::result r = tx.exec_params(sql::FindAccount, tokenHash);
        if (!r.empty()) {
            found = Account{r[0][0].as<std::string>(), r[0][1].as<std::string>()};
        }
    });
    return found;
}

void PostgresStore::RenameAccount(const std::string& id, const std::string& name) {
    With([&](Connection& conn) {
        pqxx::work tx(conn.c);
        tx.exec_params(sql::RenameAccount, id, name);
        tx.commit();
    });
}

std::optional<RecordedRun> PostgresStore::FindRun(const std::string& accountId, const std::string& key) {
    std::optional<RecordedRun> found;
    With([&](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        const pqxx::result r = tx.exec_params(sql::FindRun, accountId, key);
        if (!r.empty()) {
            found = ReadRun(r[0]);
        }
    });
    return found;
}

// Stores the run, its replay and its board entries in one transaction, so an error part way leaves
// none of them. The result has three forms: the new run, the run already stored under this account
// and key, or `taken` when the insert was refused and that key has no run.
RecordedRun PostgresStore::RecordRun(const std::string& runId, const NewRun& run) {
    RecordedRun recorded;
    With([&](Connection& conn) {
        pqxx::work tx(conn.c);
        const pqxx::result inserted =
            tx.exec_params(sql::InsertRun, runId, run.accountId, run.idempotencyKey, run.level, run.character,
                           run.score, run.seconds, run.createdAt, run.fingerprint);
        // Zero affected rows means the insert was skipped over a conflict rather than raised as an
        // error, so the transaction is still usable for the lookup.
        if (inserted.affected_rows() == 0) {
            // Another request (perhaps in another process) recorded this key first: report that run.
            // No run under the key: the play itself was recorded already, by someone.
            const pqxx::result r = tx.exec_params(sql::FindRun, run.accountId, run.idempotencyKey);
            tx.commit();
            recorded = RecordedRun{};
            if (r.empty()) {
                recorded.taken = true;
            } else {
                recorded = ReadRun(r[0]);
            }
            return;
        }
        // binarystring sends the replay as raw bytes, so zero bytes inside it don't cut it short.
        tx.exec_params(sql::InsertReplay, runId, pqxx::binarystring(run.replay.data(), run.replay.size()));
        for (const std::string& board : run.boards) {
            tx.exec_params(sql::KeepBest, board, run.accountId, runId, run.score, run.createdAt);
        }
        tx.commit();
        recorded = RecordedRun{runId, run.level, run.character, run.score, run.seconds, false};
    });
    return recorded;
}

std::vector<BoardEntry> PostgresStore::Top(const BoardQuery& board, size_t limit) {
    std::vector<BoardEntry> rows;
    With([&](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        rows = ReadBoard(tx.exec_params(sql::Top, board.key, static_cast<int64_t>(limit)));
    });
    // The page starts at the top of the board: first position 1, with no higher scores before it.
    Rank(rows, 1, 0);
    return rows;
}

// Builds the page in three parts: up to `span` rows above the player, the player's own row, and up
// to `span` below. An account without a row on this board gets an empty page.
std::vector<BoardEntry> PostgresStore::Around(const BoardQuery& board, const std::string& accountId,
                                              size_t span) {
    std::vector<BoardEntry> rows;
    With([&](Connection& conn) {
        // A first attempt that broke midway may have left rows here.
        rows.clear();
        // One snapshot for the four reads, so the page and its ranks agree.
        pqxx::read_transaction tx(conn.c);
        const pqxx::result own = tx.exec_params(sql::OwnRow, board.key, accountId);
        if (own.empty()) {
            return;
        }
        const auto score = own[0][0].as<int64_t>();
        const auto at = own[0][1].as<int64_t>();
        const auto run = own[0][2].as<std::string>();
        rows = ReadBoard(tx.exec_params(sql::Above, board.key, score, at, run, static_cast<int64_t>(span)));
        // The rows above arrive nearest first, so they are turned round to run from best to worst.
        std::reverse(rows.begin(), rows.end());
        const auto before = tx.exec_params(sql::CountBefore, board.key, score, at, run)[0][0].as<int64_t>();
        // Position of the page's first row. With 5 rows before the player and 2 of them fetched,
        // it is 5 + 1 - 2 = 4, which puts the player sixth.
        const int64_t position = before + 1 - static_cast<int64_t>(rows.size());
        for (BoardEntry& e : ReadBoard(
                 tx.exec_params(sql::FromRow, board.key, score, at, run, static_cast<int64_t>(span + 1)))) {
            rows.push_back(std::move(e));
        }
        if (!rows.empty()) {
            // Counted from the first row's score, not its position, so that Rank can tell when
            // that row ties with rows before the page.
            const auto higher =
                tx.exec_params(sql::CountHigher, board.key, rows.front().score)[0][0].as<int64_t>();
            Rank(rows, position, higher);
        }
    });
    return rows;
}

std::optional<std::string> PostgresStore::Replay(const std::string& runId) {
    std::optional<std::string> data;
    With([&](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        const pqxx::result r = tx.exec_params(sql::Replay, runId);
        if (!r.empty()) {
            const pqxx::binarystring bytes(r[0][0]);
            data = bytes.str();
        }
    });
    return data;
}

bool PostgresStore::Unlock(const std::string& accountId, const std::string& achievement, int64_t at) {
    bool fresh = false;
    With([&](Connection& conn) {
        pqxx::work tx(conn.c);
        // The affected row count tells a new unlock from a repeated one, so no separate lookup is
        // needed.
        fresh = tx.exec_params(sql::Unlock, accountId, achievement, at).affected_rows() > 0;
        tx.commit();
    });
    return fresh;
}

std::vector<Unlocked> PostgresStore::Achievements(const std::string& accountId) {
    std::vector<Unlocked> out;
    With([&](Connection& conn) {
        pqxx::nontransaction tx(conn.c);
        for (const auto& r : tx.exec_params(sql::Achievements, accountId)) {
            out.push_back({r[0].as<std::string>(), r[1].as<int64_t>()});
        }
    });
    return out;
}

} // namespace server
