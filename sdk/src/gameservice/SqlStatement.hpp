#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/gameservice/SqlStatement.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// One prepared SQLite statement with its parameters bound in order, finalised when it goes: the
// games service's stand-in store and the client's server store both speak to SQLite through it.

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::gameservice {

/// Throws the store's error for what it was `doing`, with SQLite's reason.
[[noreturn]] inline void FailSql(const char* store, sqlite3* db, std::string_view doing) {
    throw std::runtime_error(std::string(store) + ": " + std::string(doing) + ": " +
                             (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

class SqlStatement {
public:
    /// `store` names the store in the errors thrown ("games client store").
    SqlStatement(sqlite3* db, const char* sql, const char* store) : db(db), store(store) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            FailSql(store, db, "preparing a query");
        }
    }
    ~SqlStatement() { sqlite3_finalize(stmt); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& Bind(int64_t v) {
        Check(sqlite3_bind_int64(stmt, ++next, v));
        return *this;
    }
    SqlStatement& Bind(const std::string& v) {
        Check(sqlite3_bind_text(stmt, ++next, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    SqlStatement& Bind(const std::vector<uint8_t>& v) {
        Check(sqlite3_bind_blob(stmt, ++next, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    /// True while a row is there.
    bool Step() {
        const int code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            return true;
        }
        if (code != SQLITE_DONE) {
            FailSql(store, db, "running a query");
        }
        return false;
    }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt, column); }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                               : std::string();
    }
    std::vector<uint8_t> Blob(int column) const {
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
        return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + sqlite3_column_bytes(stmt, column))
                                : std::vector<uint8_t>();
    }

private:
    void Check(int code) {
        if (code != SQLITE_OK) {
            FailSql(store, db, "binding a value");
        }
    }
    sqlite3* db;
    const char* store;
    sqlite3_stmt* stmt = nullptr;
    int next = 0;
};

} // namespace sdk::gameservice
