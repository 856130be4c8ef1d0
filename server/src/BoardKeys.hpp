#pragma once
// Boards are kept by key: a run recorded at time t is on the all-time, this week's and today's boards
// (weeks from Monday, days from midnight, UTC), overall and for its level.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

/// Static, stateless helpers: any thread.
class BoardKeys final {
public:
    BoardKeys() = delete;

    /// The key of the `period` ("all", "week" or "day") board that holds time `t` (Unix seconds),
    /// for `level` or, when empty, overall.
    static std::string Key(const std::string& period, std::optional<int> level, int64_t t);
    /// Every board a run recorded at `t` on `level` is on.
    static std::vector<std::string> Of(int level, int64_t t);
};

} // namespace server
