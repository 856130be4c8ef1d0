#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
    bool TryStore(std::string_view key, std::variant<int32_t, std::string_view> value);

    // Declared first so that it is closed after the statements that use it are finalised.
    Database database;
    Statement selectValue;
    Statement storeValue;
    bool inMemory;
};

} // namespace engine
