#include "sdk/gameservice/ServiceStore.hpp"

#include <sqlite3.h>

#include <stdexcept>
#include <string_view>

namespace sdk::gameservice {

namespace {
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE IF NOT EXISTS unlocked (
    account INTEGER NOT NULL REFERENCES accounts(id),
    achievement TEXT NOT NULL,
    unlocked_at TEXT NOT NULL,
    PRIMARY KEY (account, achievement)
);
CREATE TABLE IF NOT EXISTS scores (
    board TEXT NOT NULL,
    account INTEGER NOT NULL REFERENCES accounts(id),
    score INTEGER NOT NULL,
    PRIMARY KEY (board, account)
);
CREATE TABLE IF NOT EXISTS device (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    account INTEGER NOT NULL REFERENCES accounts(id)
);
)sql";

[[noreturn]] void Fail(sqlite3* db, std::string_view doing) {
    throw std::runtime_error("games service store: " + std::string(doing) + ": " +
                             (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

// One prepared statement with its parameters bound in order; finalised when it goes.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            Fail(db, "preparing a query");
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int64_t v) {
        Check(sqlite3_bind_int64(stmt, ++next, v));
        return *this;
    }
    Statement& Bind(const std::string& v) {
        Check(sqlite3_bind_text(stmt, ++next, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    /// True while a row is there.
    bool Step() {
        const int code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            return true;
        }
        if (code != SQLITE_DONE) {
            Fail(db, "running a query");
        }
        return false;
    }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                               : std::string();
    }

private:
    void Check(int code) {
        if (code != SQLITE_OK) {
            Fail(db, "binding a value");
        }
    }
    sqlite3* db;
    sqlite3_stmt* stmt = nullptr;
    int next = 0;
};

sqlite3* Prepare(sqlite3* db, bool durable) {
    char* error = nullptr;
    const auto run = [&](const char* sql, std::string_view doing) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error("games service store: " + std::string(doing) + ": " + why);
        }
    };
    run("PRAGMA busy_timeout = 2000", "setting the busy wait");
    if (durable) {
        // WAL with synchronous=FULL syncs the log on every commit: a change survives a crash once
        // its call returns.
        run("PRAGMA journal_mode = WAL", "choosing the journal");
        run("PRAGMA synchronous = FULL", "setting synchronous writes");
    }
    run("PRAGMA foreign_keys = ON", "switching on references");
    run(Schema, "creating the tables");
    return db;
}
} // namespace

ServiceStore::ServiceStore(sqlite3* db) : db(db) {}

ServiceStore::~ServiceStore() {
    sqlite3_close(db);
}

std::unique_ptr<ServiceStore> ServiceStore::OpenFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string why = raw != nullptr ? sqlite3_errmsg(raw) : "out of memory";
        sqlite3_close(raw);
        throw std::runtime_error("games service store: opening " + file.string() + ": " + why);
    }
    // A damaged file is not used (and not touched): the caller decides what to do instead.
    bool sound = false;
    try {
        Statement check(raw, "PRAGMA quick_check");
        sound = check.Step() && check.Text(0) == "ok";
    } catch (const std::runtime_error&) {
        sound = false; // not a database at all
    }
    if (!sound) {
        sqlite3_close(raw);
        throw std::runtime_error("games service store: " + file.string() + " is damaged");
    }
    return std::unique_ptr<ServiceStore>(new ServiceStore(Prepare(raw, true)));
}

std::unique_ptr<ServiceStore> ServiceStore::OpenInMemory() {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        throw std::runtime_error("games service store: no memory store");
    }
    return std::unique_ptr<ServiceStore>(new ServiceStore(Prepare(raw, false)));
}

int64_t ServiceStore::FindOrCreateAccount(const std::string& name) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement insert(db, "INSERT INTO accounts (name) VALUES (?) ON CONFLICT (name) DO NOTHING");
    insert.Bind(name).Step();
    Statement find(db, "SELECT id FROM accounts WHERE name = ?");
    if (!find.Bind(name).Step()) {
        Fail(db, "finding the new account");
    }
    return find.Int(0);
}

std::vector<ServiceStore::Account> ServiceStore::Accounts() {
    const std::lock_guard<std::mutex> guard(lock);
    Statement all(db, "SELECT id, name FROM accounts ORDER BY id");
    std::vector<Account> out;
    while (all.Step()) {
        out.push_back({all.Int(0), all.Text(1)});
    }
    return out;
}

std::string ServiceStore::AccountName(int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement find(db, "SELECT name FROM accounts WHERE id = ?");
    return find.Bind(account).Step() ? find.Text(0) : std::string();
}

std::optional<int64_t> ServiceStore::DeviceAccount() {
    const std::lock_guard<std::mutex> guard(lock);
    Statement find(db, "SELECT account FROM device WHERE slot = 1");
    if (!find.Step()) {
        return std::nullopt;
    }
    return find.Int(0);
}

void ServiceStore::RememberOnDevice(int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement put(db, "INSERT INTO device (slot, account) VALUES (1, ?) "
                      "ON CONFLICT (slot) DO UPDATE SET account = excluded.account");
    put.Bind(account).Step();
}

void ServiceStore::ForgetDevice() {
    const std::lock_guard<std::mutex> guard(lock);
    Statement(db, "DELETE FROM device").Step();
}

bool ServiceStore::Unlock(int64_t account, const std::string& achievement, const std::string& when) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement put(db, "INSERT INTO unlocked (account, achievement, unlocked_at) VALUES (?, ?, ?) "
                      "ON CONFLICT (account, achievement) DO NOTHING");
    put.Bind(account).Bind(achievement).Bind(when).Step();
    return sqlite3_changes(db) > 0;
}

std::vector<ServiceStore::Unlocked> ServiceStore::UnlockedBy(int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement all(db, "SELECT achievement, unlocked_at FROM unlocked WHERE account = ? ORDER BY unlocked_at");
    all.Bind(account);
    std::vector<Unlocked> out;
    while (all.Step()) {
        out.push_back({all.Text(0), all.Text(1)});
    }
    return out;
}

bool ServiceStore::SubmitScore(const std::string& board, int64_t account, int64_t score) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement put(db, "INSERT INTO scores (board, account, score) VALUES (?, ?, ?) "
                      "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score "
                      "WHERE excluded.score > scores.score");
    put.Bind(board).Bind(account).Bind(score).Step();
    return sqlite3_changes(db) > 0;
}

std::vector<ServiceStore::Entry> ServiceStore::TopScores(const std::string& board, int limit) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement top(db, "SELECT RANK() OVER (ORDER BY s.score DESC), s.account, a.name, s.score "
                      "FROM scores s JOIN accounts a ON a.id = s.account WHERE s.board = ? "
                      "ORDER BY s.score DESC, s.account LIMIT ?");
    top.Bind(board).Bind(static_cast<int64_t>(limit));
    std::vector<Entry> out;
    while (top.Step()) {
        out.push_back({top.Int(0), top.Int(1), top.Text(2), top.Int(3)});
    }
    return out;
}

std::optional<ServiceStore::Entry> ServiceStore::EntryOf(const std::string& board, int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    Statement mine(
        db, "SELECT 1 + (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND o.score > s.score), "
            "s.account, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account "
            "WHERE s.board = ? AND s.account = ?");
    mine.Bind(board).Bind(account);
    if (!mine.Step()) {
        return std::nullopt;
    }
    return Entry{mine.Int(0), mine.Int(1), mine.Text(2), mine.Int(3)};
}

} // namespace sdk::gameservice
