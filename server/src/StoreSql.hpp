#pragma once
// The SQL both stores share, with PostgreSQL's numbered parameters ($1); the SQLite store reads them
// as its own numbered form (?1). Only parameters carry values.

namespace server::sql {

// Each player's best run of the board (ties go to the earlier run), then ranked: equal scores share
// a rank, `pos` orders every row.
#define CRATEFALL_RANKED_BOARD                                                                               \
    "WITH best AS ("                                                                                         \
    " SELECT r.id, r.account_id, r.score, r.level_index, r.character_index, r.created_at,"                   \
    "  ROW_NUMBER() OVER (PARTITION BY r.account_id ORDER BY r.score DESC, r.created_at, r.id) AS n"         \
    " FROM runs r WHERE r.created_at >= CAST($1 AS BIGINT)"                                                  \
    "  AND (CAST($2 AS INTEGER) < 0 OR r.level_index = CAST($2 AS INTEGER))),"                               \
    " ranked AS ("                                                                                           \
    " SELECT b.*, RANK() OVER (ORDER BY b.score DESC) AS rnk,"                                               \
    "  ROW_NUMBER() OVER (ORDER BY b.score DESC, b.created_at, b.id) AS pos"                                 \
    " FROM best b WHERE b.n = 1) "                                                                           \
    "SELECT k.rnk, k.id, k.account_id, a.name, k.score, k.level_index, k.character_index, k.created_at"      \
    " FROM ranked k JOIN accounts a ON a.id = k.account_id "

inline constexpr const char* Top = CRATEFALL_RANKED_BOARD "WHERE k.pos <= CAST($3 AS BIGINT) ORDER BY k.pos";

inline constexpr const char* Around = CRATEFALL_RANKED_BOARD
    "WHERE k.pos BETWEEN (SELECT pos FROM ranked WHERE account_id = $3) - CAST($4 AS BIGINT)"
    " AND (SELECT pos FROM ranked WHERE account_id = $3) + CAST($4 AS BIGINT) ORDER BY k.pos";

#undef CRATEFALL_RANKED_BOARD

/// The tables; `blob` is the database's binary type.
#define CRATEFALL_SCHEMA(blob)                                                                               \
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE,"             \
    " name TEXT NOT NULL, created_at BIGINT NOT NULL);"                                                      \
    "CREATE TABLE IF NOT EXISTS runs (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES "             \
    "accounts(id),"                                                                                          \
    " idempotency_key TEXT NOT NULL, level_index INTEGER NOT NULL, character_index INTEGER NOT NULL,"        \
    " score BIGINT NOT NULL, seconds DOUBLE PRECISION NOT NULL, created_at BIGINT NOT NULL,"                 \
    " UNIQUE (account_id, idempotency_key));"                                                                \
    "CREATE INDEX IF NOT EXISTS runs_by_time ON runs (created_at);"                                          \
    "CREATE TABLE IF NOT EXISTS replays (run_id TEXT PRIMARY KEY REFERENCES runs(id), data " blob            \
    " NOT NULL);"                                                                                            \
    "CREATE TABLE IF NOT EXISTS achievements (account_id TEXT NOT NULL REFERENCES accounts(id),"             \
    " achievement TEXT NOT NULL, unlocked_at BIGINT NOT NULL, PRIMARY KEY (account_id, achievement));"

inline constexpr const char* SqliteSchema = CRATEFALL_SCHEMA("BLOB");
inline constexpr const char* PostgresSchema = CRATEFALL_SCHEMA("BYTEA");

#undef CRATEFALL_SCHEMA

inline constexpr const char* InsertAccount =
    "INSERT INTO accounts (id, token_hash, name, created_at) VALUES ($1, $2, $3, $4)";
inline constexpr const char* FindAccount = "SELECT id, name FROM accounts WHERE token_hash = $1";
inline constexpr const char* FindRun = "SELECT id, level_index, character_index, score, seconds FROM runs"
                                       " WHERE account_id = $1 AND idempotency_key = $2";
inline constexpr const char* InsertRun =
    "INSERT INTO runs (id, account_id, idempotency_key, level_index, character_index, score, seconds, "
    "created_at)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (account_id, idempotency_key) DO NOTHING";
inline constexpr const char* InsertReplay = "INSERT INTO replays (run_id, data) VALUES ($1, $2)";
inline constexpr const char* Replay = "SELECT data FROM replays WHERE run_id = $1";
inline constexpr const char* Unlock = "INSERT INTO achievements (account_id, achievement, unlocked_at)"
                                      " VALUES ($1, $2, $3) ON CONFLICT (account_id, achievement) DO NOTHING";
inline constexpr const char* Achievements = "SELECT achievement, unlocked_at FROM achievements WHERE "
                                            "account_id = $1 ORDER BY unlocked_at, achievement";

} // namespace server::sql
