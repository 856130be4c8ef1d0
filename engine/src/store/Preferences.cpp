/*
 * Keeps key/value settings, 32-bit integers or texts, in one SQLite table. Opening a file runs
 * through checks that sort the result into opened, broken or unwritable: a broken file is renamed
 * and a fresh one tried once, and what still fails ends in an in-memory store with the same table.
 * Reads go through Lookup and writes through Store, each with a statement prepared once and reset
 * after use, while Run prepares one-off statements for work on two keys. Transaction groups calls
 * so that they commit or roll back together. All of these share one connection, and failures
 * surface as std::runtime_error except in the TrySet methods, which report them and return false.
 */
#include "engine/store/Preferences.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <ctime>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace engine {
namespace {

// Anything that is not this table, with these columns, is somebody else's file or a damaged one.
constexpr const char* CreateTable =
    "CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";
constexpr const char* SelectValue = "SELECT value FROM preferences WHERE key = ?1";
// The value column declares no type, so SQLite converts nothing on the way in: the text "12" stays
// text and the number 12 stays an integer. The getters and KindOf depend on that.
constexpr const char* StoreValue = "INSERT OR REPLACE INTO preferences (key, value) VALUES (?1, ?2)";

// Stamped into a database whose user_version is not above zero, such as a new one.
constexpr int SchemaVersion = 1;

// Waiting this long for another instance of the game to release the file beats failing a set at once.
constexpr int BusyTimeoutMilliseconds = 2000;

// A failed sqlite3_open_v2 can still hand out a connection that has to be closed, which is why
// callers wrap the raw pointer before they look at the result code.
struct Closer {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

// Decides what OpenFile does next: Broken lets it rename the file and try again, while Unwritable
// leaves the file where it is and goes to memory.
enum class Outcome { Opened, Broken, Unwritable };

// The handle is set for Opened alone; the other outcomes carry a reason for the message, and their
// connection is closed by the time the caller sees them.
struct Attempt {
    Outcome outcome = Outcome::Unwritable;
    Handle handle;
    std::string reason;
};

Attempt Fail(Outcome outcome, std::string reason) {
    return Attempt{outcome, nullptr, std::move(reason)};
}

bool IsDamage(int code) {
    // Extended result codes keep the primary code in their low byte. SQLITE_CORRUPT_VTAB, 267,
    // gives 267 & 0xff = 11, which is SQLITE_CORRUPT, so it counts as damage too.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Runs sql and collects every row, each column as text.
int Query(sqlite3* database, const char* sql, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(database, sql, -1, &raw, nullptr);
    if (code != SQLITE_OK) {
        return code;
    }
    // Owns the statement from here on, so it is finalized even if collecting a row throws.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            const unsigned char* text = sqlite3_column_text(raw, column);
            // SQL NULL becomes an empty string, so callers cannot tell the two apart.
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // The loop ends on any code but SQLITE_ROW. SQLITE_DONE is turned into SQLITE_OK so that
    // callers have one success value to test; after an error, `rows` may hold the rows read before
    // it.
    return code == SQLITE_DONE ? SQLITE_OK : code;
}

Attempt FailWith(sqlite3* database, int code, const char* step) {
    // Copies the message while the connection is still open, since the text belongs to the
    // connection and a later call on it may replace it. Damage codes become Broken and the rest
    // Unwritable, so a locked or full disk does not get the file renamed.
    const std::string reason = std::string(step) + ": " + sqlite3_errmsg(database);
    return Fail(IsDamage(code) ? Outcome::Broken : Outcome::Unwritable, reason);
}

// Reads only: a file that turns out to be somebody else's must be moved aside byte for byte as it was.
// An empty database will get our table; one that has tables must have ours.
std::optional<Attempt> CheckLayout(sqlite3* database) {
    std::vector<std::vector<std::string>> rows;
    int code = Query(database, "PRAGMA quick_check", rows);
    if (code != SQLITE_OK) {
        return FailWith(database, code, "integrity check");
    }
    // A sound database answers with the single row "ok"; otherwise the rows describe problems.
    if (rows.empty() || rows.front().empty() || rows.front().front() != "ok") {
        return Fail(Outcome::Broken, "integrity check failed");
    }
    rows.clear();
    code = Query(database, "SELECT name FROM sqlite_master WHERE type = 'table'", rows);
    if (code != SQLITE_OK) {
        return FailWith(database, code, "reading the schema");
    }
    if (!rows.empty()) {
        rows.clear();
        // table_info rows: cid, name, type, notnull, default, pk.
        code = Query(database, "PRAGMA table_info(preferences)", rows);
        if (code != SQLITE_OK) {
            return FailWith(database, code, "reading the schema");
        }
        // Exactly two columns, `key` as the first primary key column and `value` outside the key.
        // A database that has tables but no `preferences` yields zero rows here and is refused as
        // well. Declared types are not compared.
        const bool ours = rows.size() == 2 && rows[0].size() == 6 && rows[0][1] == "key" &&
                          rows[0][5] == "1" && rows[1][1] == "value" && rows[1][5] == "0";
        if (!ours) {
            return Fail(Outcome::Broken, "not a preferences database");
        }
    }
    return std::nullopt;
}

// Our table in a database whose layout has been checked.
Attempt PrepareSchema(Handle handle) {
    sqlite3* const database = handle.get();
    std::vector<std::vector<std::string>> rows;
    int code = sqlite3_exec(database, CreateTable, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        return FailWith(database, code, "creating the table");
    }
    // A real commit now, so that a folder we may read but not write sends us to memory here
    // instead of failing every set later. It also stamps the layout version.
    rows.clear();
    // CREATE TABLE IF NOT EXISTS writes nothing when the table is already there, so writing the
    // stamp below is what proves that the file takes writes. An unset version reads as 0 and is
    // written as 1; a stored 3 is written back as 3.
    code = Query(database, "PRAGMA user_version", rows);
    int32_t version = 0;
    if (code == SQLITE_OK && !rows.empty() && !rows.front().empty()) {
        const std::string& text = rows.front().front();
        std::from_chars(text.data(), text.data() + text.size(), version);
    }
    // A later release's stamp is kept, not lowered.
    const std::string stamp =
        "PRAGMA user_version = " + std::to_string(version > 0 ? version : SchemaVersion);
    code = sqlite3_exec(database, stamp.c_str(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        return FailWith(database, code, "writing");
    }
    // Ownership moves to the caller here; on the returns above, `handle` closes the connection
    // after FailWith has copied its message.
    return Attempt{Outcome::Opened, std::move(handle), ""};
}

Attempt TryOpenFile(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Taken over before the check, so a connection that came with an error is closed on return.
    Handle handle(raw);
    if (code != SQLITE_OK) {
        return Fail(Outcome::Unwritable, raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code));
    }
    // Codes from here on may carry extra detail above the low byte, which IsDamage masks off.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, BusyTimeoutMilliseconds);
    // SQLite may open a write-protected file read-only without reporting an error, so this has to
    // be asked for.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        return Fail(Outcome::Unwritable, "the file is read-only");
    }
    // The layout first: switching to write-ahead logging rewrites the file header.
    if (std::optional<Attempt> refused = CheckLayout(raw)) {
        return std::move(*refused);
    }
    // WAL with synchronous=FULL syncs the log on every commit: a set survives a crash once it returns.
    std::vector<std::vector<std::string>> rows;
    int pragma = Query(raw, "PRAGMA journal_mode = WAL", rows);
    if (pragma != SQLITE_OK) {
        return FailWith(raw, pragma, "switching to write-ahead logging");
    }
    pragma = sqlite3_exec(raw, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (pragma != SQLITE_OK) {
        return FailWith(raw, pragma, "setting synchronous writes");
    }
    return PrepareSchema(std::move(handle));
}

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Stays as the text when the local time cannot be worked out, so MoveAside still gets a usable
    // suffix. The formatted stamp takes 15 characters.
    char text[32] = "unknown-time";
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    }
    return text;
}

// Appends to the whole name with no separator, which is how SQLite names its companions:
// `prefs.db` with `-wal` gives `prefs.db-wal`.
std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

void WarnInMemory(const std::filesystem::path& where, const std::string& reason) {
    std::cerr << "cratefall: cannot keep preferences in " << where.string() << " (" << reason
              << "); settings will last for this run only\n";
}

// sqlite3_bind_text takes a null pointer as SQL NULL, which an empty string_view may hold.
int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // sqlite3_bind_text takes the length as an int, so a longer text is refused before the cast
    // can change its size.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        return SQLITE_TOOBIG;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    return sqlite3_bind_text(statement, index, text.data() != nullptr ? text.data() : "",
                             static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Leaves a shared statement ready for its next use, however the current use ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement(statement) {}
    ~ResetOnExit() {
        // The reset ends the statement's run and the locks it holds; clearing the bindings lets go
        // of the copied key and value. Both happen on exceptions too, after the error message has
        // been built.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement;
};

// Keeps error messages short: a key of 60 bytes is shown whole, one of 61 as its first 60 bytes
// followed by three dots.
std::string Quoted(std::string_view key) {
    constexpr size_t maxLength = 60;
    return "\"" + std::string(key.substr(0, maxLength)) + (key.size() > maxLength ? "...\"" : "\"");
}

} // namespace

void Preferences::DatabaseCloser::operator()(sqlite3* database) const {
    // With the v2 close, a connection that still has statements lives on until the last is
    // finalized, so the order in which the members are destroyed does not matter.
    sqlite3_close_v2(database);
}

void Preferences::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Preferences::Preferences(Database database, bool inMemory)
    : database(std::move(database)), inMemory(inMemory) {
    // Preparing fails if the table does not exist, so both ways of opening create it before they
    // construct the object. The statements are kept for the object's life, hence the persistent
    // flag.
    for (auto [sql, statement] : {std::pair{SelectValue, &selectValue}, std::pair{StoreValue, &storeValue}}) {
        sqlite3_stmt* raw = nullptr;
        const int code =
            sqlite3_prepare_v3(this->database.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        // Stored before the check; a failed prepare leaves `raw` null. If this throws, the members
        // already built close the connection.
        statement->reset(raw);
        if (code != SQLITE_OK) {
            throw std::runtime_error(std::string("preferences: cannot prepare a statement: ") +
                                     sqlite3_errmsg(this->database.get()));
        }
    }
}

Preferences::~Preferences() = default;

std::unique_ptr<Preferences> Preferences::OpenFile(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    // A bare file name has no parent path, and there is then no folder to create.
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
        if (error) {
            WarnInMemory(folder, error.message());
            return OpenInMemory();
        }
    }
    Attempt attempt = TryOpenFile(file);
    if (attempt.outcome == Outcome::Broken) {
        // The connection must be closed before the file is renamed, so that SQLite is not left
        // working on a file that has moved.
        attempt.handle.reset();
        const std::optional<std::filesystem::path> movedTo = Preferences::MoveAside(file);
        if (!movedTo) {
            WarnInMemory(file,
                         "the file is unreadable (" + attempt.reason + ") and could not be moved aside");
            return OpenInMemory();
        }
        std::cerr << "cratefall: preferences file " << file.string() << " is unreadable; moved it to "
                  << movedTo->string() << " and started fresh\n";
        // One retry on the now free name. If it fails again, even as Broken, the check below goes
        // to memory instead of moving a second file.
        attempt = TryOpenFile(file);
    }
    if (attempt.outcome != Outcome::Opened) {
        WarnInMemory(file, attempt.reason);
        return OpenInMemory();
    }
    // Passes the connection from the local handle type to the class's own; release() keeps the
    // first from closing it.
    return std::unique_ptr<Preferences>(new Preferences(Database(attempt.handle.release()), false));
}

std::unique_ptr<Preferences> Preferences::OpenInMemory() {
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owns the connection before the check, so the throw below closes it after its message has
    // been copied.
    Database database(raw);
    if (code != SQLITE_OK || sqlite3_exec(raw, CreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Only an exhausted process gets here; there is no store to fall back to.
        throw std::runtime_error(std::string("preferences: cannot create an in-memory store: ") +
                                 (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code)));
    }
    return std::unique_ptr<Preferences>(new Preferences(std::move(database), true));
}

// The damaged file goes with its write-ahead log, which belongs to it, so nothing is ever lost.
std::optional<std::filesystem::path> Preferences::MoveAside(const std::filesystem::path& file) {
    const std::string stamp = ".broken-" + LocalTimestamp();
    std::error_code error;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Names are tried in the order stamp, stamp-1, stamp-2 up to stamp-999, so a second
        // damaged file within the same second gets its own name.
        const std::string suffix = attempt == 0 ? stamp : stamp + "-" + std::to_string(attempt);
        const std::filesystem::path target = WithSuffix(file, suffix);
        // symlink_status does not follow links, so a dangling link counts as taken too. The log's
        // name must be free as well, because a rename would replace what is there.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error)) ||
            std::filesystem::exists(std::filesystem::symlink_status(WithSuffix(target, "-wal"), error))) {
            continue;
        }
        // The main file goes first: if it cannot be moved, its companions are still beside it
        // under their old names.
        std::filesystem::rename(file, target, error);
        if (error) {
            return std::nullopt;
        }
        for (const char* companion : {"-wal", "-shm"}) {
            // The companions take the new name with their own ending, so SQLite finds the log
            // again if the moved file is opened.
            const std::filesystem::path from = WithSuffix(file, companion);
            if (std::filesystem::exists(std::filesystem::symlink_status(from, error))) {
                std::filesystem::rename(from, WithSuffix(target, companion), error);
            }
        }
        return target;
    }
    return std::nullopt;
}

bool Preferences::Lookup(std::string_view key, const std::function<void(sqlite3_stmt*)>& readRow) const {
    sqlite3_stmt* const statement = selectValue.get();
    // `readRow` runs before this reset, so it must copy what it needs from the row, and it must
    // not call Lookup, which would use the same statement.
    const ResetOnExit reset(statement);
    int code = BindText(statement, 1, key);
    if (code == SQLITE_OK) {
        // The key is the primary key, so there is one row at most and a single step settles it:
        // SQLITE_ROW for found, SQLITE_DONE for absent.
        code = sqlite3_step(statement);
    }
    if (code != SQLITE_ROW && code != SQLITE_DONE) {
        throw std::runtime_error("preferences: cannot read " + Quoted(key) + ": " +
                                 sqlite3_errmsg(database.get()));
    }
    if (code == SQLITE_ROW) {
        readRow(statement);
    }
    return code == SQLITE_ROW;
}

int32_t Preferences::GetInt(std::string_view key, int32_t defaultValue) const {
    int32_t result = defaultValue;
    Lookup(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) {
            return;
        }
        const sqlite3_int64 value = sqlite3_column_int64(row, 0);
        // SQLite integers have 64 bits. A stored 3000000000 does not fit in int32_t and gives the
        // default instead of a cut-off number, as does a value of another type.
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
            result = static_cast<int32_t>(value);
        }
    });
    return result;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
    std::string result(defaultValue);
    Lookup(key, [&](sqlite3_stmt* row) {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            return;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        // Asked for after the text, so it counts the bytes of that same UTF-8 form. Using the
        // length keeps zero bytes inside the value.
        const int size = sqlite3_column_bytes(row, 0);
        result = text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
    });
    return result;
}

bool Preferences::HasKey(std::string_view key) const {
    // A value of any type counts, so this can be true for a key where GetInt returns its default.
    return Lookup(key, [](sqlite3_stmt*) {});
}

void Preferences::SetInt(std::string_view key, int32_t value) {
    Store(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Store(key, value);
}

bool Preferences::TrySetInt(std::string_view key, int32_t value) {
    return TryStore(key, value);
}

bool Preferences::TrySetString(std::string_view key, std::string_view value) {
    return TryStore(key, value);
}

bool Preferences::TryStore(std::string_view key, std::variant<int32_t, std::string_view> value) {
    try {
        Store(key, value);
        // Turns a failed store into one line on stderr and false, for callers that can go on
        // without the setting being kept.
        return true;
    } catch (const std::exception& e) {
        std::cerr << "cratefall: " << e.what() << "; the game goes on without it\n";
        return false;
    }
}

void Preferences::SetBusyTimeout(std::chrono::milliseconds wait) {
    using Rep = std::chrono::milliseconds::rep;
    // SQLite takes an int: negative waits become 0, which turns waiting off, and longer ones stop
    // at INT_MAX.
    const Rep bounded = std::clamp<Rep>(wait.count(), 0, INT_MAX);
    sqlite3_busy_timeout(database.get(), static_cast<int>(bounded));
}

Preferences::Kind Preferences::KindOf(std::string_view key) const {
    Kind kind = Kind::Absent;
    Lookup(key, [&](sqlite3_stmt* row) {
        switch (sqlite3_column_type(row, 0)) {
        case SQLITE_INTEGER:
            kind = Kind::Integer;
            break;
        case SQLITE_TEXT:
            kind = Kind::Text;
            break;
        // Real numbers and blobs, which neither setter writes but the untyped column can hold.
        default:
            kind = Kind::Other;
            break;
        }
    });
    return kind;
}

void Preferences::Run(const char* sql, std::string_view first, std::string_view second, const char* what,
                      const std::function<void(sqlite3_stmt*)>& readRow) const {
    // Each call has its own statement, finalized on the way out. The SQL must use both ?1 and ?2,
    // since binding an index it lacks is an error.
    sqlite3_stmt* raw = nullptr;
    int code = sqlite3_prepare_v2(database.get(), sql, -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (code == SQLITE_OK) {
        code = BindText(raw, 1, first);
    }
    if (code == SQLITE_OK) {
        code = BindText(raw, 2, second);
    }
    // A row sets `code` back to SQLITE_OK so that the loop steps again. With one row the codes run
    // ROW, OK, DONE. A failed prepare or bind skips the loop and reaches the throw below.
    while (code == SQLITE_OK && (code = sqlite3_step(raw)) == SQLITE_ROW) {
        readRow(raw);
        code = SQLITE_OK;
    }
    if (code != SQLITE_DONE) {
        throw std::runtime_error(std::string("preferences: cannot ") + what + " " + Quoted(first) + ": " +
                                 sqlite3_errmsg(database.get()));
    }
}

void Preferences::CopyValue(std::string_view from, std::string_view to) {
    // The value is copied inside SQLite, so its type is kept, even one the getters do not read.
    Run("INSERT OR REPLACE INTO preferences (key, value) SELECT ?2, value FROM preferences WHERE key = ?1",
        from, to, "copy", [](sqlite3_stmt*) {});
    // An absent source selects no row, so nothing is inserted and the target keeps its old value.
    if (sqlite3_changes(database.get()) == 0) {
        throw std::runtime_error("preferences: cannot copy " + Quoted(from) + ": it holds nothing");
    }
}

bool Preferences::SameValue(std::string_view first, std::string_view second) const {
    // An absent key reads as NULL: two absent keys count as the same, an absent and a present one
    // as different.
    bool same = false;
    // IS compares integers as numbers and texts and bytes byte for byte; a type change is a difference.
    Run("SELECT a IS b AND typeof(a) = typeof(b) FROM (SELECT (SELECT value FROM preferences WHERE key = ?1) "
        "AS a, (SELECT value FROM preferences WHERE key = ?2) AS b)",
        first, second, "compare", [&](sqlite3_stmt* row) { same = sqlite3_column_int(row, 0) != 0; });
    return same;
}

void Preferences::Finish(bool commit) {
    if (commit) {
        const int code = sqlite3_exec(database.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (code == SQLITE_OK) {
            return;
        }
        // Copied before the rollback, which would replace the connection's message.
        const std::string reason = sqlite3_errmsg(database.get());
        // Autocommit is 0 while a transaction is open. A commit that failed because the file was
        // busy leaves it open, and without the rollback the next BEGIN would fail.
        if (sqlite3_get_autocommit(database.get()) == 0) {
            sqlite3_exec(database.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw std::runtime_error("preferences: cannot commit a change: " + reason);
    }
    // A failed statement may already have ended the transaction.
    if (sqlite3_get_autocommit(database.get()) == 0) {
        sqlite3_exec(database.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Preferences::Transaction(const std::function<void()>& work) {
    // A nested call joins the outer transaction, since SQLite does not nest BEGIN. It has no
    // rollback of its own: if the outer work catches an inner exception, the writes made before it
    // are still committed.
    if (transactionDepth > 0) {
        work();
        return;
    }
    // IMMEDIATE takes the write lock before the first read, so what work reads is still current when
    // it writes; the busy timeout makes it wait for another program's write instead of failing at once.
    if (sqlite3_exec(database.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(std::string("preferences: cannot start a change: ") +
                                 sqlite3_errmsg(database.get()));
    }
    ++transactionDepth;
    try {
        work();
    } catch (...) {
        // Lowered before Finish on both paths, so the count is right even when the commit throws.
        // Finish(false) does not report a failed rollback, which lets the original exception pass
        // on.
        --transactionDepth;
        Finish(false);
        throw;
    }
    --transactionDepth;
    Finish(true);
}

bool Preferences::UpdateString(
    std::string_view key,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change) {
    bool stored = false;
    Transaction([&] {
        std::optional<std::string> old;
        // An absent key and a value that is not text both reach `change` as nullopt. Reading and
        // writing within one transaction keeps another program from changing the value in between.
        if (KindOf(key) == Kind::Text) {
            old = GetString(key);
        }
        const std::optional<std::string> next = change(old);
        // Returning nullopt leaves the stored value alone and makes the result false; a text
        // replaces whatever was there, an integer included. If the commit fails, the exception
        // takes the place of the result.
        if (next) {
            SetString(key, *next);
            stored = true;
        }
    });
    return stored;
}

void Preferences::Store(std::string_view key, std::variant<int32_t, std::string_view> value) {
    sqlite3_stmt* const statement = storeValue.get();
    const ResetOnExit reset(statement);
    int code = BindText(statement, 1, key);
    if (code == SQLITE_OK) {
        // The variant picks the SQLite type, and with it what KindOf later reports.
        code = std::holds_alternative<int32_t>(value)
                   ? sqlite3_bind_int64(statement, 2, std::get<int32_t>(value))
                   : BindText(statement, 2, std::get<std::string_view>(value));
    }
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
    }
    if (code != SQLITE_DONE) {
        // BindText refuses an oversized text without calling SQLite, so the connection has no
        // message for that case.
        const char* const reason = code == SQLITE_TOOBIG ? "value too large" : sqlite3_errmsg(database.get());
        throw std::runtime_error("preferences: cannot store " + Quoted(key) + ": " + reason);
    }
}

} // namespace engine
