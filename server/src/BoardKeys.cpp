/*
 * Builds board keys from a period, an optional level and a UTC time, using one function for
 * reading and recording so that both agree.
 */
#include "BoardKeys.hpp"

namespace server {

namespace {
// Days since 1970-01-01 UTC.
int64_t Day(int64_t t) {
    // Rounds down before 1970 too: -1 gives -86400 / 86400 = -1, not 0.
    return (t >= 0 ? t : t - 86399) / 86400;
}

int64_t WeekStart(int64_t t) {
    // Weeks start on Monday: day 4 stays 4, day 0 goes back to -3.
    const int64_t day = Day(t);
    return day - ((day % 7 + 7 + 3) % 7); // 1970-01-01 was a Thursday
}
} // namespace

std::string BoardKeys::Key(const std::string& period, std::optional<int> level, int64_t t) {
    std::string key = period == "day"    ? "day:" + std::to_string(Day(t))
                      : period == "week" ? "week:" + std::to_string(WeekStart(t))
                                         : std::string("all");
    if (level) {
        key += ":level:" + std::to_string(*level);
    }
    return key;
}

std::vector<std::string> BoardKeys::Of(int level, int64_t t) {
    std::vector<std::string> keys;
    for (const char* period : {"all", "week", "day"}) {
        keys.push_back(Key(period, std::nullopt, t));
        keys.push_back(Key(period, level, t));
    }
    return keys;
}

} // namespace server
