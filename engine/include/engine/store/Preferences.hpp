#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The game's persistent key-value store (SQLite). A key holds one integer or one text; every set is
/// committed durably before it returns, so a crash or a kill loses nothing already set. Main thread only.
class Preferences final {
public:
    /// Opens (or creates, with its folders) the store in file. A file that is not a readable store is
    /// renamed to "<name>.broken-<YYYYMMDD-HHMMSS>" and a fresh one started; when the folder cannot be
    /// written the store lives in memory for this run. Either case writes one line to stderr. Never null.
    static std::unique_ptr<Preferences> OpenFile(const std::filesystem::path& file);
    /// A store that lives in memory only (tests, fallback). Never null.
    static std::unique_ptr<Preferences> OpenInMemory();
    /// Renames a damaged SQLite file, with its write-ahead log and shared-memory file, to a free
    /// "<name>.broken-<YYYYMMDD-HHMMSS>[-N]" beside it, byte for byte as it was. Answers the new name,
    /// or nothing when it could not be moved. Any store of the program's that finds its file damaged
    /// uses it, so nothing is ever deleted.
    static std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file);

    /// Closes the database; everything set is already on disk.
    ~Preferences();
    /// One owner per open database.
    Preferences(const Preferences&) = delete;
    /// One owner per open database.
    Preferences& operator=(const Preferences&) = delete;

    /// The integer under key, or defaultValue when the key is absent or holds text. Throws std::runtime_error
    /// if the database cannot be read.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    /// Stores value under key, replacing whatever the key held; durable on return. Throws std::runtime_error.
    void SetInt(std::string_view key, int32_t value);
    /// The text under key, or defaultValue when the key is absent or holds an integer. Throws
    /// std::runtime_error if the database cannot be read.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    /// Stores value (any bytes) under key, replacing whatever the key held; durable on return. Throws
    /// std::runtime_error.
    void SetString(std::string_view key, std::string_view value);
    /// Like SetInt, for a value the game can go on without: a failure (a database held by another program
    /// past the busy timeout, a full disk) writes one line to stderr naming the key instead of throwing.
    /// Answers whether the value was stored.
    bool TrySetInt(std::string_view key, int32_t value);
    /// Like SetString, with failures reported as TrySetInt reports them.
    bool TrySetString(std::string_view key, std::string_view value);
    /// How long a read or a set waits for another program that holds the database before it fails
    /// (2 seconds unless changed; negative counts as 0, the longest is INT_MAX ms).
    void SetBusyTimeout(std::chrono::milliseconds wait);
    /// Whether key holds a value of either kind. Throws std::runtime_error if the database cannot be read.
    bool HasKey(std::string_view key) const;

    /// What a key holds. Other is anything the store never writes itself (a real number, bytes), which
    /// reads as absent through GetInt and GetString.
    enum class Kind { Absent, Integer, Text, Other };
    /// The kind of value under key. Throws std::runtime_error if the database cannot be read.
    Kind KindOf(std::string_view key) const;
    /// Stores a copy of from's value, whatever its kind and byte for byte, under to (from must hold one).
    /// Throws std::runtime_error.
    void CopyValue(std::string_view from, std::string_view to);
    /// Whether both keys hold the same value (two absent keys do). Throws std::runtime_error.
    bool SameValue(std::string_view first, std::string_view second) const;

    /// Runs work (which reads and sets through this store) as one transaction that holds the write lock
    /// from its first read: no other connection writes between what work reads and what it stores, so
    /// a read-modify-write loses no update made by another program at the same time. Waits for the lock
    /// as a set does (SetBusyTimeout). Everything work set is durable once this returns; when work
    /// throws, or the commit fails, nothing it set is kept and the error goes on (std::runtime_error for
    /// the store's own). Inside another Transaction, work simply runs as part of the outer one.
    void Transaction(const std::function<void()>& work);
    /// Reads the text under key (none when absent or not text) and, in the same Transaction, stores the
    /// text change answers for it; change answering none leaves the key as it was. Answers whether a
    /// text was stored. Throws as Transaction does.
    bool
    UpdateString(std::string_view key,
                 const std::function<std::optional<std::string>(const std::optional<std::string>&)>& change);
    /// True when nothing set here outlives the process (OpenInMemory, or OpenFile's fallback).
    bool IsInMemory() const { return inMemory; }

private:
    struct DatabaseCloser {
        void operator()(sqlite3* database) const;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    Preferences(Database database, bool inMemory);
    /// Looks `key` up and hands its row to `readRow` (before the statement is reset); false when the key
    /// is absent. A failing read throws.
    bool Lookup(std::string_view key, const std::function<void(sqlite3_stmt*)>& readRow) const;
    void Store(std::string_view key, std::variant<int32_t, std::string_view> value);
    /// Runs sql with the keys bound as ?1, ?2 and hands each row to readRow; throws naming `what` on failure.
    void Run(const char* sql, std::string_view first, std::string_view second, const char* what,
             const std::function<void(sqlite3_stmt*)>& readRow) const;
    /// Ends the open transaction (COMMIT or ROLLBACK); throws when a COMMIT fails, after rolling back.
    void Finish(bool commit);
    bool TryStore(std::string_view key, std::variant<int32_t, std::string_view> value);

    // Declared first so that it is closed after the statements that use it are finalised.
    Database database;
    Statement selectValue;
    Statement storeValue;
    bool inMemory;
    int transactionDepth = 0;
};

} // namespace engine
