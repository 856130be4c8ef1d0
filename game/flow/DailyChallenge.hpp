#pragma once
// The daily challenge: one run a day that is the same for every player that day (the level and the
// falling objects come from the date in UTC, so two players anywhere meet the same drops), paying
// its gold once a day.

#include <chrono>
#include <cstdint>
#include <string>

namespace game {

class DailyChallenge final {
public:
    DailyChallenge() = delete;

    /// Gold the first daily run of a day pays when it ends.
    static constexpr int64_t Reward = 250;

    /// The UTC day of `now` as "YYYY-MM-DD".
    static std::string Day(std::chrono::system_clock::time_point now);
    /// Today's UTC day by the game's clock.
    static std::string Today();
    /// The seed of the day's run: the same number on every machine for the same day.
    static uint64_t Seed(const std::string& day);
    /// The day's level among `levelCount` (0 when there are none): the levels take turns by day.
    static int32_t Level(std::chrono::system_clock::time_point now, int32_t levelCount);
    /// True when the stored progress says today's reward was paid.
    static bool DoneToday();
    /// Pays today's reward unless it was paid already, in one change of the stored progress (two
    /// games on one data folder cannot both pay it). Answers the gold paid: Reward or 0.
    static int64_t PayToday();
};

} // namespace game
