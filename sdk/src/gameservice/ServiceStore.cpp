/*
 * Keeps accounts, unlocked achievements, scores and the account remembered on the device in one
 * SQLite database, on disk or in memory. Opening a file goes in steps: connect, compare its
 * contents with the expected tables without writing, then choose the journal and create what is
 * missing. A step that fails hands back an Attempt whose outcome decides whether the file is moved
 * aside for a fresh one or reported by an exception. Once open, the public methods share one
 * connection, and each holds the mutex while its statements run.
 */
#include "sdk/gameservice/ServiceStore.hpp"

#include "engine/store/Preferences.hpp"
#include "gameservice/SqlStatement.hpp"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace sdk::gameservice {

namespace {
// Runs on every open, so each statement must tolerate a table that exists, and it will not alter
// one. The UNIQUE name and the primary keys are the conflict targets of the inserts further down.
// A column added here must also go into OurTables, or CheckLayout refuses the file the next time
// it is opened.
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
    FailSql("games service store", db, doing);
}

// One prepared statement of this store, its errors named as the store's.
class Statement : public SqlStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, "games service store") {}
};

// Any table but these, or one of these with other columns, belongs to somebody else's file.
struct TableLayout {
    const char* name;
    std::vector<std::string> columns;
};
// Columns stand in the order of their declaration in Schema, because CheckLayout compares the
// lists position by position.
const std::vector<TableLayout>& OurTables() {
    static const std::vector<TableLayout> tables = {
        {"accounts", {"id", "name"}},
        {"unlocked", {"account", "achievement", "unlocked_at"}},
        {"scores", {"board", "account", "score"}},
        {"device", {"slot", "account"}},
        {"sqlite_sequence", {"name", "seq"}}, // SQLite's own, for AUTOINCREMENT
    };
    return tables;
}

// An extended result code keeps its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
// 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Broken lets OpenFile move the file aside and try again; Unusable leaves the file where it is and
// ends in an exception.
enum class Outcome { Opened, Broken, Unusable };

// Only an Opened attempt carries a connection; the failing paths close theirs first and leave db
// null, so a refused attempt needs no cleanup.
struct Attempt {
    Outcome outcome = Outcome::Unusable;
    sqlite3* db = nullptr; // owned by the attempt until taken
    std::string reason;
};

// Runs `sql` and collects its rows, each column as text. SQLITE_OK, or the code it failed with.
int Query(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (code != SQLITE_OK) {
        return code;
    }
    // Finalizes the statement on every way out. One left behind would make sqlite3_close answer
    // busy and keep the connection open.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            const unsigned char* text = sqlite3_column_text(raw, column);
            // A NULL column becomes empty text, since a std::string cannot be built from a null
            // pointer.
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // The normal end of the rows is SQLITE_DONE; it becomes SQLITE_OK so that callers test for one
    // value. After a failure, rows may hold the part read so far.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

// "Busy" is another instance of the game at work on the file, never damage.
Attempt Refuse(sqlite3* db, int code, std::string_view doing) {
    // The message is copied before the close, because its text belongs to the connection.
    Attempt refused{IsDamage(code) ? Outcome::Broken : Outcome::Unusable, nullptr,
                    std::string(doing) + ": " + sqlite3_errmsg(db)};
    sqlite3_close(db);
    return refused;
}

// For findings about the contents, where SQLite itself reported no error: the outcome is Broken
// whatever the reason.
Attempt Refuse(sqlite3* db, std::string reason) {
    sqlite3_close(db);
    return {Outcome::Broken, nullptr, std::move(reason)};
}

// Reads only, so that a file that is not ours is moved aside exactly as it was found.
std::optional<Attempt> CheckLayout(sqlite3* db) {
    // A newly created file passes: it has no objects, so the loop below finds nothing to refuse. A
    // file with only some of the tables passes too, and Prepare adds the rest.
    std::vector<std::vector<std::string>> rows;
    if (const int code = Query(db, "PRAGMA quick_check", rows); code != SQLITE_OK) {
        return Refuse(db, code, "checking the file");
    }
    // Damage can come back as rows of text with a successful result code, so the first row has to
    // be read as well.
    if (rows.empty() || rows.front().empty() || rows.front().front() != "ok") {
        return Refuse(db, "it failed its integrity check");
    }
    rows.clear();
    if (const int code = Query(db, "SELECT type, name FROM sqlite_master", rows); code != SQLITE_OK) {
        return Refuse(db, code, "reading its tables");
    }
    for (const std::vector<std::string>& object : rows) {
        const std::string& type = object.at(0);
        const std::string& name = object.at(1);
        if (type == "index" && name.starts_with("sqlite_autoindex_")) {
            continue; // made by SQLite for our keys
        }
        // The type must be "table", so a view, a trigger or a separately created index is refused
        // even under one of the expected names.
        const auto ours = std::find_if(OurTables().begin(), OurTables().end(), [&](const TableLayout& t) {
            return type == "table" && name == t.name;
        });
        if (ours == OurTables().end()) {
            return Refuse(db,
                          "it holds " + type + " \"" + name.substr(0, 40) + "\", which is not the service's");
        }
        std::vector<std::vector<std::string>> columns;
        const std::string info = "PRAGMA table_info(\"" + std::string(ours->name) + "\")";
        if (const int code = Query(db, info.c_str(), columns); code != SQLITE_OK) {
            return Refuse(db, code, "reading its tables");
        }
        std::vector<std::string> names;
        for (const std::vector<std::string>& column : columns) {
            // Column 1 of table_info is the column's name; column 0 is its position.
            names.push_back(column.size() > 1 ? column[1] : "");
        }
        // Names and their order are compared, not types or constraints.
        if (names != ours->columns) {
            return Refuse(db, "its table \"" + name + "\" has another layout");
        }
    }
    return std::nullopt;
}

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// SQLite answers "busy" at once, without waiting, when another connection is switching the journal
// at the same moment (instances started together); so the switch itself is tried again for a while.
int SwitchToWal(sqlite3* db, std::chrono::milliseconds busyWait,
                std::vector<std::vector<std::string>>& mode) {
    // A steady clock keeps the wait right when the system time is changed.
    const auto giveUp = std::chrono::steady_clock::now() + busyWait;
    for (;;) {
        mode.clear();
        const int code = Query(db, "PRAGMA journal_mode = WAL", mode);
        // The switch is tried at least once, even with no wait. With a wait of 20 ms and pauses of
        // at least 5 ms there are at most five tries; then the busy code goes back, which Refuse
        // turns into Unusable.
        if (!IsBusy(code) || std::chrono::steady_clock::now() >= giveUp) {
            return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Our journal, our tables: the file's layout has been checked, or the store is in memory.
Attempt Prepare(sqlite3* db, bool durable, std::chrono::milliseconds busyWait = {}) {
    const auto run = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    // A store in memory has no file to sync, so it skips the journal and goes straight to the
    // tables.
    if (durable) {
        // WAL with synchronous=FULL syncs the log on every commit: a change survives a crash once
        // its call returns.
        std::vector<std::vector<std::string>> mode;
        if (const int code = SwitchToWal(db, busyWait, mode); code != SQLITE_OK) {
            return Refuse(db, code, "choosing the journal");
        }
        const auto is = [&mode](const char* name) {
            return !mode.empty() && !mode.front().empty() && mode.front().front() == name;
        };
        if (!is("wal")) {
            // A file system without shared memory (the browser's storage) has no write-ahead log: the
            // rollback journal keeps the file just as safe, and the records are kept all the same.
            mode.clear();
            if (const int code = Query(db, "PRAGMA journal_mode = DELETE", mode); code != SQLITE_OK) {
                return Refuse(db, code, "choosing the journal");
            }
            if (!is("delete")) {
                // Closed by hand instead of through Refuse(db, reason), which would say Broken and
                // have a sound file moved aside.
                sqlite3_close(db);
                return {Outcome::Unusable, nullptr, "its journal cannot be kept on this file system"};
            }
        }
        if (const int code = run("PRAGMA synchronous = FULL"); code != SQLITE_OK) {
            return Refuse(db, code, "setting synchronous writes");
        }
    }
    // SQLite sets this per connection and ignores it inside a transaction, so it has to come
    // before the BEGIN below.
    if (const int code = run("PRAGMA foreign_keys = ON"); code != SQLITE_OK) {
        return Refuse(db, code, "switching on references");
    }
    // All tables or none: a start cut short leaves no half-made store behind.
    const std::string schema = std::string("BEGIN IMMEDIATE;") + Schema + "COMMIT;";
    // BEGIN IMMEDIATE takes the write lock at the start, so a second instance waits there and then
    // finds the tables made. If a statement fails, Refuse closes the connection, which rolls the
    // open transaction back.
    if (const int code = run(schema.c_str()); code != SQLITE_OK) {
        return Refuse(db, code, "creating the tables");
    }
    return {Outcome::Opened, db, ""};
}

Attempt TryOpen(const std::filesystem::path& file, std::chrono::milliseconds busyWait) {
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed; it
        // is null when there was no memory for one, and then only the code can be explained.
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close(db);
        return {Outcome::Unusable, nullptr, "opening it: " + why};
    }
    // From here on codes may carry extra detail above the low byte, which is why IsDamage and
    // IsBusy mask it off.
    sqlite3_extended_result_codes(db, 1);
    // Before the first read: another instance starting at the same moment holds the file briefly.
    sqlite3_busy_timeout(
        db, static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(busyWait.count(), 0, INT_MAX)));
    // SQLite falls back to reading when a file is write-protected, and the open above still
    // succeeds. Found here, it is Unusable, so the file is not moved.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close(db);
        return {Outcome::Unusable, nullptr, "it is read-only"};
    }
    // The layout first: switching to write-ahead logging rewrites the file's header.
    if (std::optional<Attempt> refused = CheckLayout(db)) {
        return std::move(*refused);
    }
    return Prepare(db, true, busyWait);
}

// The file's identity, so that a file another instance has already replaced is not moved in its place.
std::optional<std::pair<dev_t, ino_t>> Identity(const std::filesystem::path& file) {
    // Device and inode together name one file, whatever its path. Nothing comes back when the file
    // is missing or cannot be examined.
    struct stat about {};
    if (stat(file.c_str(), &about) != 0) {
        return std::nullopt;
    }
    return std::pair{about.st_dev, about.st_ino};
}

} // namespace

// Takes over the connection, which the destructor closes; callers hand in one that Prepare has
// finished.
ServiceStore::ServiceStore(sqlite3* db) : db(db) {}

ServiceStore::~ServiceStore() {
    sqlite3_close(db);
}

std::unique_ptr<ServiceStore> ServiceStore::OpenFile(const std::filesystem::path& file,
                                                     std::chrono::milliseconds busyWait) {
    std::error_code ignored;
    // A failure here is not reported on its own: without the folder, opening the file fails and
    // gives the reason.
    std::filesystem::create_directories(file.parent_path(), ignored);
    // Must come before TryOpen, which can create the file: an empty result here means there was
    // nothing to move aside.
    const std::optional<std::pair<dev_t, ino_t>> found = Identity(file);
    Attempt attempt = TryOpen(file, busyWait);
    if (attempt.outcome == Outcome::Broken) {
        // Another instance may have moved it and started afresh meanwhile: then that file is used.
        if (found && Identity(file) == found) {
            const std::optional<std::filesystem::path> movedTo = engine::Preferences::MoveAside(file);
            if (!movedTo) {
                throw std::runtime_error("games service store: " + file.string() + " cannot be used (" +
                                         attempt.reason + ") and could not be moved aside");
            }
            std::fprintf(stderr,
                         "cratefall: games service file %s cannot be used (%s); moved it to %s and started "
                         "fresh\n",
                         file.string().c_str(), attempt.reason.c_str(), movedTo->string().c_str());
        }
        // One more try only: if this one is Broken as well, the check below throws instead of
        // moving files in a loop.
        attempt = TryOpen(file, busyWait);
    }
    if (attempt.outcome != Outcome::Opened) {
        throw std::runtime_error("games service store: " + file.string() + ": " + attempt.reason);
    }
    return std::unique_ptr<ServiceStore>(new ServiceStore(attempt.db));
}

std::unique_ptr<ServiceStore> ServiceStore::OpenInMemory() {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        throw std::runtime_error("games service store: no memory store");
    }
    // CheckLayout is not needed, as a new memory database is empty.
    Attempt attempt = Prepare(raw, false);
    if (attempt.outcome != Outcome::Opened) {
        throw std::runtime_error("games service store: no memory store: " + attempt.reason);
    }
    return std::unique_ptr<ServiceStore>(new ServiceStore(attempt.db));
}

// Insert first, then look up: the same name gives the same id on each call, whether or not the
// insert added a row. The id of the last insert would not do, because a conflict inserts nothing.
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
    // AUTOINCREMENT ids only grow, so this order is the order of creation.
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
    // An id without an account gives an empty string, not an error.
    return find.Bind(account).Step() ? find.Text(0) : std::string();
}

std::optional<int64_t> ServiceStore::DeviceAccount() {
    const std::lock_guard<std::mutex> guard(lock);
    Statement find(db, "SELECT account FROM device WHERE slot = 1");
    // No row means that no account is remembered, as before the first RememberOnDevice or after
    // ForgetDevice.
    if (!find.Step()) {
        return std::nullopt;
    }
    return find.Int(0);
}

void ServiceStore::RememberOnDevice(int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    // Slot 1 is the one row the table allows: remembering account 3 and then 7 turns (1, 3) into
    // (1, 7). The account must exist, because references are enforced.
    Statement put(db, "INSERT INTO device (slot, account) VALUES (1, ?) "
                      "ON CONFLICT (slot) DO UPDATE SET account = excluded.account");
    put.Bind(account).Step();
}

void ServiceStore::ForgetDevice() {
    const std::lock_guard<std::mutex> guard(lock);
    // No WHERE is needed with a single slot. The account itself, its scores and its achievements
    // stay.
    Statement(db, "DELETE FROM device").Step();
}

bool ServiceStore::Unlock(int64_t account, const std::string& achievement, const std::string& when) {
    const std::lock_guard<std::mutex> guard(lock);
    // A repeated unlock changes nothing, so the time of the first one is kept.
    Statement put(db, "INSERT INTO unlocked (account, achievement, unlocked_at) VALUES (?, ?, ?) "
                      "ON CONFLICT (account, achievement) DO NOTHING");
    put.Bind(account).Bind(achievement).Bind(when).Step();
    // True only when this call added the row. The count belongs to the connection's latest change,
    // so it must be read before the mutex is released.
    return sqlite3_changes(db) > 0;
}

std::vector<ServiceStore::Unlocked> ServiceStore::UnlockedBy(int64_t account) {
    const std::lock_guard<std::mutex> guard(lock);
    // The times are text and sort as text, so callers must pass a format whose text order is its
    // time order.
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
    // Keeps the best score per board and account: with 500 stored, 400 or another 500 changes
    // nothing and gives false, while 600 replaces it and gives true.
    Statement put(db, "INSERT INTO scores (board, account, score) VALUES (?, ?, ?) "
                      "ON CONFLICT (board, account) DO UPDATE SET score = excluded.score "
                      "WHERE excluded.score > scores.score");
    put.Bind(board).Bind(account).Bind(score).Step();
    return sqlite3_changes(db) > 0;
}

std::vector<ServiceStore::Entry> ServiceStore::TopScores(const std::string& board, int limit) {
    const std::lock_guard<std::mutex> guard(lock);
    // Equal scores share a rank and the next rank skips: 900, 700, 700, 500 rank as 1, 2, 2, 4.
    // Ties are listed by account id, so the order is stable between calls. The limit cuts the list
    // after ranking, and SQLite takes a negative one as no limit.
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
    // Counts the strictly higher scores and adds one, which agrees with RANK() in TopScores: among
    // 900, 700, 700, 500, a 700 has one above it and ranks 2, and the 500 has three and ranks 4. A
    // change to how ties rank must be made in both queries.
    Statement mine(
        db, "SELECT 1 + (SELECT COUNT(*) FROM scores o WHERE o.board = s.board AND o.score > s.score), "
            "s.account, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account "
            "WHERE s.board = ? AND s.account = ?");
    mine.Bind(board).Bind(account);
    // An account with no score on this board has no entry, which differs from an entry with a
    // score of zero.
    if (!mine.Step()) {
        return std::nullopt;
    }
    return Entry{mine.Int(0), mine.Int(1), mine.Text(2), mine.Int(3)};
}

} // namespace sdk::gameservice
