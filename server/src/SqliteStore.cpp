/*
 * Keeps accounts, runs, boards and achievements in one SQLite file. Each operation borrows a
 * connection through a Lease, prepares a Statement on it, binds its values and steps through the
 * result. The Lease is declared before the statements, so they are finalised before the connection
 * goes back to the pool for another thread. RecordRun and Around group several statements in a
 * transaction. A failed prepare, bind or step ends in Fail, which throws.
 */
#include "SqliteStore.hpp"

#include "StoreSql.hpp"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace server {

namespace {
constexpr size_t Connections = 8;
constexpr int BusyMilliseconds = 5000;

// The message belongs to the latest call on the connection, so Fail must run before anything else
// uses `db`. A null `db` means SQLite could not even allocate the handle.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string("sqlite: ") + what + ": " +
                             (db ? sqlite3_errmsg(db) : "out of memory"));
}

// The shared SQL numbers its parameters $1, $2...; SQLite's own numbered form is ?1, ?2.
std::string Numbered(const char* sql) {
    // Every $ is replaced, so the shared SQL may not use that character for anything but
    // parameters.
    std::string out(sql);
    for (char& c : out) {
        if (c == '$') {
            c = '?';
        }
    }
    return out;
}

/// One prepared statement with bound values; finalised when it goes out of scope.
class Statement final {
public:
    Statement(sqlite3* db, const char* sql) : db(db) {
        // If this throws, the destructor does not run, which is fine because SQLite leaves `stmt`
        // null on a failed prepare.
        if (sqlite3_prepare_v2(db, Numbered(sql).c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(db, "prepare");
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so `v` may be a temporary that dies before
        // Step.
        Check(sqlite3_bind_text(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Blob(int i, const std::string& v) {
        Check(sqlite3_bind_blob(stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        Check(sqlite3_bind_int64(stmt, i, v));
        return *this;
    }
    Statement& Bind(int i, double v) {
        Check(sqlite3_bind_double(stmt, i, v));
        return *this;
    }
    /// True while there is a row to read.
    bool Step() {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            Fail(db, "step");
        }
        return false;
    }
    std::string Text(int col) const {
        // The pointer is fetched before the length, the order SQLite asks for. Using the length
        // keeps zero bytes inside replays. NULL and a zero-length blob both give a null pointer
        // and so an empty string.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt, col); }
    double Real(int col) const { return sqlite3_column_double(stmt, col); }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) {
            Fail(db, "bind");
        }
    }
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        Fail(db, "exec");
    }
}

std::vector<BoardEntry> ReadBoard(Statement& st) {
    std::vector<BoardEntry> rows;
    while (st.Step()) {
        // The column order must match CRATEFALL_BOARD_ROWS. The leading 0 is the rank, which stays
        // unset until the caller runs Rank.
        rows.push_back({0, st.Text(0), st.Text(1), st.Text(2), st.Int(3), static_cast<int>(st.Int(4)),
                        static_cast<int>(st.Int(5)), st.Int(6)});
    }
    return rows;
}
} // namespace

class SqliteStore::Lease final {
public:
    explicit Lease(SqliteStore& store) : store(store) {
        std::unique_lock lock(store.mutex);
        // Blocks without a time limit while all connections are out. Code that holds a Lease
        // should pass its connection on to helpers instead of taking a second one.
        store.released.wait(lock, [&] { return !store.idle.empty(); });
        db = store.idle.back();
        store.idle.pop_back();
    }
    ~Lease() {
        {
            const std::scoped_lock lock(store.mutex);
            store.idle.push_back(db);
        }
        store.released.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    operator sqlite3*() const { return db; }

private:
    SqliteStore& store;
    sqlite3* db = nullptr;
};

SqliteStore::SqliteStore(const std::string& file) {
    for (size_t i = 0; i < Connections; ++i) {
        sqlite3* db = nullptr;
        // NOMUTEX turns off SQLite's own locking per connection, so correctness depends on a Lease
        // giving each connection to one thread at a time.
        const int rc = sqlite3_open_v2(
            file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands out a handle even when opening fails. It carries the error text and
        // still has to be closed, so it is listed before `rc` is checked.
        if (db) {
            all.push_back(db);
        }
        try {
            if (rc != SQLITE_OK) {
                Fail(db, ("open " + file).c_str());
            }
            sqlite3_busy_timeout(db, BusyMilliseconds);
            Exec(db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
            if (i == 0) {
                Exec(db, "PRAGMA journal_mode = WAL;");
                Exec(db, sql::SqliteSchema);
            }
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the
            // connections opened so far are closed here.
            for (sqlite3* open : all) {
                sqlite3_close(open);
            }
            throw;
        }
        idle.push_back(db);
    }
}

SqliteStore::~SqliteStore() {
    for (sqlite3* db : all) {
        sqlite3_close(db);
    }
}

void SqliteStore::Ping() {
    const Lease db(*this);
    // Reading a real table makes SQLite go to the file. An empty table is a good answer too, so
    // the result of Step is ignored.
    Statement st(db, "SELECT 1 FROM accounts LIMIT 1");
    (void)st.Step();
}

void SqliteStore::CreateAccount(const std::string& id, const std::string& tokenHash, const std::string& name,
                                int64_t createdAt) {
    const Lease db(*this);
    Statement st(db, sql::InsertAccount);
    // An id or token hash that already exists breaks a constraint, and Step throws.
    st.Bind(1, id).Bind(2, tokenHash).Bind(3, name).Bind(4, createdAt);
    (void)st.Step();
}

std::optional<Account> SqliteStore::FindAccount(const std::string& tokenHash) {
    const Lease db(*this);
    Statement st(db, sql::FindAccount);
    st.Bind(1, tokenHash);
    if (!st.Step()) {
        return std::nullopt;
    }
    return Account{st.Text(0), st.Text(1)};
}

void SqliteStore::RenameAccount(const std::string& id, const std::string& name) {
    const Lease db(*this);
    Statement st(db, sql::RenameAccount);
    st.Bind(1, id).Bind(2, name);
    (void)st.Step();
}

namespace {
// Takes the caller's connection so that RecordRun can look inside its own transaction. The final
// true marks the result as a duplicate, since a run found by its key was recorded before.
std::optional<RecordedRun> FindRunOn(sqlite3* db, const std::string& accountId, const std::string& key) {
    Statement st(db, sql::FindRun);
    st.Bind(1, accountId).Bind(2, key);
    if (!st.Step()) {
        return std::nullopt;
    }
    return RecordedRun{
        st.Text(0), static_cast<int>(st.Int(1)), static_cast<int>(st.Int(2)), st.Int(3), st.Real(4), true};
}
} // namespace

std::optional<RecordedRun> SqliteStore::FindRun(const std::string& accountId, const std::string& key) {
    const Lease db(*this);
    return FindRunOn(db, accountId, key);
}

RecordedRun SqliteStore::RecordRun(const std::string& runId, const NewRun& run) {
    const Lease db(*this);
    // Takes the write lock at once, waiting up to BusyMilliseconds, so no other writer can get in
    // between the insert and the lookup. It stands outside the try because a failed BEGIN leaves
    // nothing to roll back.
    Exec(db, "BEGIN IMMEDIATE");
    try {
        Statement insert(db, sql::InsertRun);
        insert.Bind(1, runId).Bind(2, run.accountId).Bind(3, run.idempotencyKey);
        // A plain int would be ambiguous between the int64_t and double overloads of Bind, hence
        // the explicit widening.
        insert.Bind(4, int64_t{run.level}).Bind(5, int64_t{run.character}).Bind(6, run.score);
        insert.Bind(7, run.seconds).Bind(8, run.createdAt).Bind(9, run.fingerprint);
        (void)insert.Step();
        // No changed row means a uniqueness conflict. A run under the same account and key is
        // returned as the duplicate; if there is none, the play is reported as taken.
        if (sqlite3_changes(db) == 0) {
            auto earlier = FindRunOn(db, run.accountId, run.idempotencyKey);
            Exec(db, "COMMIT");
            if (!earlier) {
                RecordedRun taken;
                taken.taken = true;
                return taken;
            }
            return *earlier;
        }
        // The run has to be in place first: replays and bests refer to runs(id), and foreign keys
        // are enforced.
        Statement replay(db, sql::InsertReplay);
        replay.Bind(1, runId).Blob(2, run.replay);
        (void)replay.Step();
        for (const std::string& board : run.boards) {
            Statement best(db, sql::KeepBest);
            best.Bind(1, board)
                .Bind(2, run.accountId)
                .Bind(3, runId)
                .Bind(4, run.score)
                .Bind(5, run.createdAt);
            (void)best.Step();
        }
        Exec(db, "COMMIT");
    } catch (...) {
        // The result is ignored so that the original error is the one rethrown. Without the
        // rollback the connection would return to the pool inside a transaction.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return RecordedRun{runId, run.level, run.character, run.score, run.seconds, false};
}

namespace {
int64_t Count(sqlite3* db, const char* sql, const std::string& board, const BoardEntry* row) {
    Statement st(db, sql);
    st.Bind(1, board);
    if (row) {
        st.Bind(2, row->score).Bind(3, row->at).Bind(4, row->runId);
    }
    return st.Step() ? st.Int(0) : 0;
}

int64_t Higher(sqlite3* db, const std::string& board, int64_t score) {
    Statement st(db, sql::CountHigher);
    st.Bind(1, board).Bind(2, score);
    return st.Step() ? st.Int(0) : 0;
}
} // namespace

std::vector<BoardEntry> SqliteStore::Top(const BoardQuery& board, size_t limit) {
    const Lease db(*this);
    Statement st(db, sql::Top);
    st.Bind(1, board.key).Bind(2, static_cast<int64_t>(limit));
    std::vector<BoardEntry> rows = ReadBoard(st);
    // The page starts at the top of the board: position 1, with nobody scoring higher.
    Rank(rows, 1, 0);
    return rows;
}

std::vector<BoardEntry> SqliteStore::Around(const BoardQuery& board, const std::string& accountId,
                                            size_t span) {
    const Lease db(*this);
    // The page is read in several statements: one read transaction makes them see one snapshot, so a
    // run recorded meanwhile on another connection cannot shift the ranks between them.
    Exec(db, "BEGIN");
    // Ends the transaction on every way out, including the early return and exceptions. Declared
    // after the Lease, it is destroyed before it, so the connection goes back with no transaction
    // open.
    struct EndRead {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{db};
    BoardEntry own;
    {
        Statement st(db, sql::OwnRow);
        st.Bind(1, board.key).Bind(2, accountId);
        if (!st.Step()) {
            return {};
        }
        own.score = st.Int(0);
        own.at = st.Int(1);
        own.runId = st.Text(2);
    }
    const auto page = [&](const char* sql, size_t count) {
        Statement st(db, sql);
        st.Bind(1, board.key).Bind(2, own.score).Bind(3, own.at).Bind(4, own.runId);
        st.Bind(5, static_cast<int64_t>(count));
        return ReadBoard(st);
    };
    std::vector<BoardEntry> rows = page(sql::Above, span);
    std::reverse(rows.begin(), rows.end());
    // Position of the first row on the page. With span 2 and the own row tenth, 9 rows come before
    // it and 2 were read, so 9 + 1 - 2 = 8. Near the top fewer rows are read and the sum still
    // holds: second place gives 1 + 1 - 1 = 1.
    const int64_t position =
        Count(db, sql::CountBefore, board.key, &own) + 1 - static_cast<int64_t>(rows.size());
    // One more than `span`, because this page begins with the account's own row.
    for (BoardEntry& e : page(sql::FromRow, span + 1)) {
        rows.push_back(std::move(e));
    }
    if (!rows.empty()) {
        // The first row may tie with rows above the page, so its rank comes from the count of
        // higher scores. At position 8 with 5 higher scores it ranks 6th.
        Rank(rows, position, Higher(db, board.key, rows.front().score));
    }
    return rows;
}

std::optional<std::string> SqliteStore::Replay(const std::string& runId) {
    const Lease db(*this);
    Statement st(db, sql::Replay);
    st.Bind(1, runId);
    // No row means an unknown run; a stored but empty replay comes back as an empty string
    // instead.
    if (!st.Step()) {
        return std::nullopt;
    }
    return st.Text(0);
}

bool SqliteStore::Unlock(const std::string& accountId, const std::string& achievement, int64_t at) {
    const Lease db(*this);
    Statement st(db, sql::Unlock);
    st.Bind(1, accountId).Bind(2, achievement).Bind(3, at);
    (void)st.Step();
    // The insert skips an existing achievement, which leaves the count at 0. The count belongs to
    // this connection, so it must be read before the Lease ends.
    return sqlite3_changes(db) > 0;
}

std::vector<Unlocked> SqliteStore::Achievements(const std::string& accountId) {
    const Lease db(*this);
    Statement st(db, sql::Achievements);
    st.Bind(1, accountId);
    std::vector<Unlocked> out;
    while (st.Step()) {
        out.push_back({st.Text(0), st.Int(1)});
    }
    return out;
}

} // namespace server
