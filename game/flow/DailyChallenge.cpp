/*
 * Turns a UTC date into a level and a seed, and pays a fixed amount of gold once per date. Level
 * and Seed depend only on their arguments, so two machines agree without sharing any state. The
 * paid date is kept as text in the saved progress, where DoneToday and PayToday compare it with
 * Today.
 */
#include "game/flow/DailyChallenge.hpp"

#include "engine/core/Clock.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/menus/MissionsManager.hpp"

#include <cstdio>
#include <exception>

namespace game {

namespace {
int64_t DaysSinceEpoch(std::chrono::system_clock::time_point now) {
    return std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
}
} // namespace

std::string DailyChallenge::Day(std::chrono::system_clock::time_point now) {
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(now)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::string DailyChallenge::Today() {
    return Day(engine::Clock::Now());
}

uint64_t DailyChallenge::Seed(const std::string& day) {
    // FNV-1a over a fixed prefix and the day: stable across builds, compilers and machines.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : std::string("cratefall daily ") + day) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

int32_t DailyChallenge::Level(std::chrono::system_clock::time_point now, int32_t levelCount) {
    if (levelCount <= 0) {
        return 0;
    }
    const int64_t days = DaysSinceEpoch(now);
    // The remainder takes the sign of the day count, so days before 1970 need the shift below: day
    // -1 with 5 levels gives -1, then 4.
    const int64_t turn = days % levelCount;
    return static_cast<int32_t>(turn < 0 ? turn + levelCount : turn);
}

bool DailyChallenge::DoneToday() {
    try {
        const SavedData data = DataSaver::LoadProgress();
        return data.DailyDone.has_value() && *data.DailyDone == Today();
    } catch (const std::exception&) {
        return false;
    }
}

int64_t DailyChallenge::PayToday() {
    // Read once, so the date compared and the date stored agree even if midnight passes meanwhile.
    const std::string today = Today();
    bool due = false;
    const bool saved = DataSaver::UpdateProgress("the daily challenge's gold", [&](SavedData& data) {
        due = !(data.DailyDone.has_value() && *data.DailyDone == today);
        if (!due) {
            return false;
        }
        data.DailyDone = today;
        data.Gold = MissionsManager::AddGold(data.Gold, Reward);
        return true;
    });
    // A day already paid saves successfully but is not due; a failed save is due but not saved.
    // Both answer 0.
    return saved && due ? Reward : 0;
}

} // namespace game
