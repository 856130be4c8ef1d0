/*
 * Keeps a games client's accounts, the account remembered for each server and a queue of runs in
 * one SQLite database. OpenFile narrows the file's permissions, opens it and creates missing
 * tables, and turns to a fresh file when the old one is damaged and could be moved aside;
 * OpenInMemory gives the same tables without a file. Every query method holds the object's lock
 * for its whole body, so threads can share the one connection. A run enters through Queue, is
 * listed by Outbox, has its tries counted by NoteTry and leaves through Drop, which find it by its
 * key.
 */
#include "sdk/gameservice/ClientStore.hpp"

#include "engine/store/Preferences.hpp"
#include "gameservice/SqlStatement.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace sdk::gameservice {

namespace {
// Runs on every open, so each statement has to tolerate an existing table; a column changed here
// does not reach a file that already has the table. With server as its key, server_device holds at
// most one account per server. AUTOINCREMENT keeps the seq of a deleted run from being given out
// again.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS server_accounts (
    server TEXT NOT NULL,
    id TEXT NOT NULL,
    token TEXT NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (server, id)
);
CREATE TABLE IF NOT EXISTS server_device (
    server TEXT PRIMARY KEY,
    id TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS outbox (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    server TEXT NOT NULL,
    account TEXT NOT NULL,
    key TEXT NOT NULL UNIQUE,
    replay BLOB NOT NULL,
    tries INTEGER NOT NULL DEFAULT 0
);
)sql";

// One prepared statement of this store, its errors named as the store's.
class Statement : public SqlStatement {
public:
    Statement(sqlite3* db, const char* sql) : SqlStatement(db, sql, "games client store") {}
};

bool IsDamage(int code) {
    // Extended codes carry the primary one in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779
    // & 0xff is 11, SQLITE_CORRUPT. A busy or full database does not count as damage, so a passing
    // trouble does not get the file set aside.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Opens the file and sets the tables up; SQLITE_OK or the code it failed with.
int TryOpen(const std::filesystem::path& file, sqlite3*& db) {
    // On failure db is usually still set, because SQLite keeps the error text in the handle.
    // Closing it is the caller's task in both cases.
    db = nullptr;
    int code =
        sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        // Opening alone does not read the file, so a damaged one shows up here at the earliest. In
        // WAL mode FULL syncs the log at each commit, which lets a queued run outlast a power cut.
        code =
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK) {
        code = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK) {
        code = sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : code;
    }
    return code;
}
} // namespace

// The file and its journal files are its owner's alone before SQLite opens them: SQLite gives the
// journal files it makes the database file's mode, and one left from earlier is narrowed too. (No
// umask: that would change the mode of every file any thread of the program makes meanwhile.)
static void MakePrivate(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ignored;
        std::filesystem::path part = file;
        part += suffix;
        if (std::filesystem::exists(part, ignored)) {
            std::filesystem::permissions(
                part, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::perm_options::replace, ignored);
        }
    }
}

std::unique_ptr<ClientStore> ClientStore::OpenFile(const std::filesystem::path& file) {
    // The file holds secrets.
    MakePrivate(file);
    sqlite3* db = nullptr;
    int code = TryOpen(file, db);
    if (code != SQLITE_OK && IsDamage(code)) {
        // The message belongs to the connection, so it is copied before the close; the close in
        // turn comes before the file is moved.
        const std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        const auto aside = engine::Preferences::MoveAside(file);
        std::fprintf(stderr, "cratefall: %s is damaged (%s); %s, and a fresh one is used\n",
                     file.filename().string().c_str(), why.c_str(),
                     aside ? ("kept as " + aside->filename().string()).c_str()
                           : "it could not be moved aside");
        if (aside) {
            MakePrivate(file);
            code = TryOpen(file, db);
        }
    }
    if (code != SQLITE_OK) {
        const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("games client store " + file.filename().string() + ": " + why);
    }
    return std::unique_ptr<ClientStore>(new ClientStore(db));
}

std::unique_ptr<ClientStore> ClientStore::OpenInMemory() {
    sqlite3* db = nullptr;
    // SQLite may hand out a handle even when the open fails, and closing null does nothing, so one
    // branch cleans up after either failure.
    if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
        sqlite3_exec(db, Schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("games client store: cannot open one in memory");
    }
    return std::unique_ptr<ClientStore>(new ClientStore(db));
}

ClientStore::ClientStore(sqlite3* db) : db(db) {}

ClientStore::~ClientStore() {
    sqlite3_close(db);
}

void ClientStore::SaveAccount(const Account& account) {
    const std::lock_guard hold(lock);
    // An update in place keeps the row's rowid, so an account whose token or name changes holds
    // its position in Accounts; replacing the row would move it to the end.
    Statement(db, "INSERT INTO server_accounts (server, id, token, name) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT (server, id) DO UPDATE SET token = excluded.token, name = excluded.name")
        .Bind(account.server)
        .Bind(account.id)
        .Bind(account.token)
        .Bind(account.name)
        .Step();
}

std::vector<ClientStore::Account> ClientStore::Accounts(const std::string& server) {
    const std::lock_guard hold(lock);
    // Declared after the lock guard, so the statement is destroyed while the lock is still held.
    Statement q(db, "SELECT server, id, token, name FROM server_accounts WHERE server = ? ORDER BY rowid");
    q.Bind(server);
    std::vector<Account> accounts;
    while (q.Step()) {
        accounts.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3)});
    }
    return accounts;
}

std::optional<ClientStore::Account> ClientStore::DeviceAccount(const std::string& server) {
    const std::lock_guard hold(lock);
    // The join makes a remembered id count only while its account row exists; without one the
    // result is empty, as if nothing had been remembered.
    Statement q(db, "SELECT a.server, a.id, a.token, a.name FROM server_device d JOIN server_accounts a "
                    "ON a.server = d.server AND a.id = d.id WHERE d.server = ?");
    q.Bind(server);
    if (!q.Step()) {
        return std::nullopt;
    }
    return Account{q.Text(0), q.Text(1), q.Text(2), q.Text(3)};
}

void ClientStore::RememberOnDevice(const std::string& server, const std::string& id) {
    const std::lock_guard hold(lock);
    Statement(db, "INSERT INTO server_device (server, id) VALUES (?, ?) "
                  "ON CONFLICT (server) DO UPDATE SET id = excluded.id")
        .Bind(server)
        .Bind(id)
        .Step();
}

void ClientStore::ForgetDevice(const std::string& server) {
    const std::lock_guard hold(lock);
    Statement(db, "DELETE FROM server_device WHERE server = ?").Bind(server).Step();
}

int64_t ClientStore::Queue(const std::string& server, const std::string& accountId, const std::string& key,
                           const std::vector<uint8_t>& replay) {
    const std::lock_guard hold(lock);
    // Queueing the same key again keeps the first row, its replay and its tries. The select then
    // finds that row, so a run stored with seq 7 gives 7 both times; 0 is free to mean "no row",
    // as seq starts at 1.
    Statement(db, "INSERT INTO outbox (server, account, key, replay) VALUES (?, ?, ?, ?) "
                  "ON CONFLICT (key) DO NOTHING")
        .Bind(server)
        .Bind(accountId)
        .Bind(key)
        .Bind(replay)
        .Step();
    Statement q(db, "SELECT seq FROM outbox WHERE key = ?");
    q.Bind(key);
    return q.Step() ? q.Int(0) : 0;
}

std::vector<ClientStore::Queued> ClientStore::Outbox(const std::string& server) {
    const std::lock_guard hold(lock);
    Statement q(db,
                "SELECT seq, server, account, key, replay, tries FROM outbox WHERE server = ? ORDER BY seq");
    q.Bind(server);
    std::vector<Queued> queued;
    while (q.Step()) {
        queued.push_back({q.Int(0), q.Text(1), q.Text(2), q.Text(3), q.Blob(4), q.Int(5)});
    }
    return queued;
}

void ClientStore::NoteTry(const std::string& key) {
    const std::lock_guard hold(lock);
    // Counting inside the statement needs no read beforehand, and a key already dropped matches no
    // row and changes nothing.
    Statement(db, "UPDATE outbox SET tries = tries + 1 WHERE key = ?").Bind(key).Step();
}

void ClientStore::Drop(const std::string& key) {
    const std::lock_guard hold(lock);
    Statement(db, "DELETE FROM outbox WHERE key = ?").Bind(key).Step();
}

std::string ClientStore::TokenOf(const std::string& server, const std::string& id) {
    const std::lock_guard hold(lock);
    Statement q(db, "SELECT token FROM server_accounts WHERE server = ? AND id = ?");
    q.Bind(server).Bind(id);
    // An unknown account gives an empty string, not an error.
    return q.Step() ? q.Text(0) : std::string();
}

} // namespace sdk::gameservice
