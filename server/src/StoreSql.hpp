/*
 * Holds the table definitions and the statements that the stores prepare and bind by number. Board
 * reads are built from two shared pieces, the selected columns and the test for "comes before this
 * row", so that paging and counting agree on one order. The stores read results by column
 * position, so a change to a SELECT list or to parameter numbers has to be made in their code as
 * well.
 */
#pragma once
// The SQL both stores share, with PostgreSQL's numbered parameters ($1); the SQLite store reads them
// as its own numbered form (?1). Only parameters carry values.

namespace server::sql {

// Every board keeps each player's best run in `bests`, one row per board and player, written with the
// run; a board read is then an index range, not a pass over every run. Rows order by score, then the
// earlier run, then the run id.
#define CRATEFALL_BOARD_ROWS                                                                                 \
    "SELECT b.run_id, b.account_id, a.name, b.score, r.level_index, r.character_index, b.created_at"         \
    " FROM bests b JOIN accounts a ON a.id = b.account_id JOIN runs r ON r.id = b.run_id WHERE b.board = "   \
    "$1 "
// True for rows strictly ahead of the row given by $2 to $4. Against score 500, time 100, run "b",
// a row with 500, 90, "z" is ahead, and so is 500, 100, "a"; 500, 110, "a" is not. The row is not
// ahead of itself, so the negated test in FromRow starts with it, and Above and FromRow never
// overlap.
#define CRATEFALL_BEFORE                                                                                     \
    "(b.score > $2 OR (b.score = $2 AND (b.created_at < $3 OR (b.created_at = $3 AND b.run_id < $4))))"

// The sort matches the bests_in_order index, so the best rows can be read from its start.
inline constexpr const char* Top =
    CRATEFALL_BOARD_ROWS "ORDER BY b.score DESC, b.created_at, b.run_id LIMIT CAST($2 AS BIGINT)";
/// The `$5` rows just before the row ($2 score, $3 time, $4 run), nearest first.
inline constexpr const char* Above = CRATEFALL_BOARD_ROWS
    "AND " CRATEFALL_BEFORE " ORDER BY b.score, b.created_at DESC, b.run_id DESC LIMIT CAST($5 AS BIGINT)";
/// The row itself and the `$5` rows after it.
inline constexpr const char* FromRow = CRATEFALL_BOARD_ROWS
    "AND NOT " CRATEFALL_BEFORE " ORDER BY b.score DESC, b.created_at, b.run_id LIMIT CAST($5 AS BIGINT)";
// The number of rows ahead, ties included; adding 1 gives the row's position on the board.
inline constexpr const char* CountBefore =
    "SELECT COUNT(*) FROM bests b WHERE b.board = $1 AND " CRATEFALL_BEFORE;
// Counts scores only, so tied players are left out; adding 1 gives the shared rank. With 90, 80,
// 80 the last row has 2 rows before it but only 1 higher score.
inline constexpr const char* CountHigher = "SELECT COUNT(*) FROM bests WHERE board = $1 AND score > $2";
// Gives at most one row, as board and account form the primary key. Its values become $2 to $4 of
// the paging statements.
inline constexpr const char* OwnRow =
    "SELECT score, created_at, run_id FROM bests WHERE board = $1 AND account_id = $2";
// Only a strictly higher score replaces the stored row, and run, score and time change together.
// With 500 stored, another 500 changes nothing and 520 takes over.
inline constexpr const char* KeepBest =
    "INSERT INTO bests (board, account_id, run_id, score, created_at) VALUES ($1, $2, $3, $4, $5)"
    " ON CONFLICT (board, account_id) DO UPDATE SET run_id = excluded.run_id, score = excluded.score,"
    " created_at = excluded.created_at WHERE excluded.score > bests.score";

#undef CRATEFALL_BOARD_ROWS
#undef CRATEFALL_BEFORE

/// The tables; `blob` is the database's binary type.
#define CRATEFALL_SCHEMA(blob)                                                                               \
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE,"             \
    " name TEXT NOT NULL, created_at BIGINT NOT NULL);"                                                      \
    "CREATE TABLE IF NOT EXISTS runs (id TEXT PRIMARY KEY, account_id TEXT NOT NULL REFERENCES "             \
    "accounts(id),"                                                                                          \
    " idempotency_key TEXT NOT NULL, level_index INTEGER NOT NULL, character_index INTEGER NOT NULL,"        \
    " score BIGINT NOT NULL, seconds DOUBLE PRECISION NOT NULL, created_at BIGINT NOT NULL,"                 \
    " fingerprint TEXT NOT NULL UNIQUE, UNIQUE (account_id, idempotency_key));"                              \
    "CREATE TABLE IF NOT EXISTS bests (board TEXT NOT NULL, account_id TEXT NOT NULL REFERENCES "            \
    "accounts(id),"                                                                                          \
    " run_id TEXT NOT NULL REFERENCES runs(id), score BIGINT NOT NULL, created_at BIGINT NOT NULL,"          \
    " PRIMARY KEY (board, account_id));"                                                                     \
    "CREATE INDEX IF NOT EXISTS bests_in_order ON bests (board, score DESC, created_at, run_id);"            \
    "CREATE TABLE IF NOT EXISTS replays (run_id TEXT PRIMARY KEY REFERENCES runs(id), data " blob            \
    " NOT NULL);"                                                                                            \
    "CREATE TABLE IF NOT EXISTS achievements (account_id TEXT NOT NULL REFERENCES accounts(id),"             \
    " achievement TEXT NOT NULL, unlocked_at BIGINT NOT NULL, PRIMARY KEY (account_id, achievement));"

// The type is pasted between string literals, so the argument must be a literal too. The text
// holds several statements and must be run by a call that accepts that. Existing tables are left
// as they are: a column changed here does not reach a database that already has the table.
inline constexpr const char* SqliteSchema = CRATEFALL_SCHEMA("BLOB");
inline constexpr const char* PostgresSchema = CRATEFALL_SCHEMA("BYTEA");

#undef CRATEFALL_SCHEMA

inline constexpr const char* InsertAccount =
    "INSERT INTO accounts (id, token_hash, name, created_at) VALUES ($1, $2, $3, $4)";
// Names are stored only in accounts and joined in by board reads, so this one update reaches every
// board.
inline constexpr const char* RenameAccount = "UPDATE accounts SET name = $2 WHERE id = $1";
inline constexpr const char* FindAccount = "SELECT id, name FROM accounts WHERE token_hash = $1";
inline constexpr const char* FindRun = "SELECT id, level_index, character_index, score, seconds FROM runs"
                                       " WHERE account_id = $1 AND idempotency_key = $2";
// Without a named conflict target, a clash on the id, on the account and key, or on the
// fingerprint skips the insert without an error. The caller has to check the number of changed
// rows and find out which it was.
inline constexpr const char* InsertRun =
    "INSERT INTO runs (id, account_id, idempotency_key, level_index, character_index, score, seconds, "
    "created_at, fingerprint)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) ON CONFLICT DO NOTHING";
// Has no conflict clause: a second replay for the same run is an error.
inline constexpr const char* InsertReplay = "INSERT INTO replays (run_id, data) VALUES ($1, $2)";
inline constexpr const char* Replay = "SELECT data FROM replays WHERE run_id = $1";
// A repeated unlock keeps the first time.
inline constexpr const char* Unlock = "INSERT INTO achievements (account_id, achievement, unlocked_at)"
                                      " VALUES ($1, $2, $3) ON CONFLICT (account_id, achievement) DO NOTHING";
// The achievement name settles equal times, so the order is the same on each read.
inline constexpr const char* Achievements = "SELECT achievement, unlocked_at FROM achievements WHERE "
                                            "account_id = $1 ORDER BY unlocked_at, achievement";

} // namespace server::sql
