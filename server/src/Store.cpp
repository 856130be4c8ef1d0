/*
 * Picks the store from the prefix of the database URL, throwing when none fits, and gives
 * consecutive board rows their shared ranks.
 */
#include "Store.hpp"

#include "PostgresStore.hpp"
#include "SqliteStore.hpp"

#include <stdexcept>

namespace server {

std::unique_ptr<Store> Store::Open(const std::string& url) {
    static constexpr std::string_view sqlite = "sqlite:";
    if (url.starts_with(sqlite)) {
        const std::string file = url.substr(sqlite.size());
        if (file.empty()) {
            throw std::runtime_error("sqlite: needs a file name, as in sqlite:data/cratefall.db");
        }
        return std::make_unique<SqliteStore>(file);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
        return std::make_unique<PostgresStore>(url);
    }
    throw std::runtime_error("the database must be sqlite:FILE or postgresql://...");
}

// Scores 90, 80, 80, 70 from position 1 with none higher get ranks 1, 2, 2, 4. The first row
// relies on `higher` because its ties may lie outside `rows`.
void Store::Rank(std::vector<BoardEntry>& rows, int64_t firstPosition, int64_t higher) {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            rows[i].rank = higher + 1;
        } else if (rows[i].score == rows[i - 1].score) {
            rows[i].rank = rows[i - 1].rank;
        } else {
            rows[i].rank = firstPosition + static_cast<int64_t>(i); // everything above scores more
        }
    }
}

} // namespace server
