#pragma once

#include "engine/store/RecordXml.hpp"
#include "game/flow/SavedCharacter.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

/// The player's saved progress, stored as record text under the preferences key "SavedData".
struct SavedData {
    /// XML element name of the record.
    static constexpr const char* RecordName = "SavedData";

    /// The player's gold; a new player starts with 500.
    int64_t Gold = 500;
    /// Index of the current mission in the mission list.
    int32_t CurrentMission = 0;
    /// Characters bought with gold, in the order they were bought (characters 0 and 1 are free and never
    /// listed).
    std::vector<SavedCharacter> Characters;
    /// Gold of completed missions not yet added to Gold: kept here from the moment a mission is done
    /// until the reward is paid, so leaving a run or closing the game in between loses nothing. No value
    /// (and no element) when nothing is owed, as in records written before it existed.
    std::optional<int64_t> OwedGold;
    /// The UTC day ("YYYY-MM-DD") whose daily challenge was paid; none before the first.
    std::optional<std::string> DailyDone;
    /// Elements this release does not know (written by a later one), kept as they were on every save.
    engine::OtherElements Others;

    /// Lists the fields for engine::WriteRecord / engine::ReadRecord, in stored order.
    template <class Visitor> void Fields(Visitor& v) {
        v("Gold", Gold);
        v("CurrentMission", CurrentMission);
        v("Characters", Characters);
        v("OwedGold", OwedGold);
        v("DailyDone", DailyDone);
        v("", Others);
    }
};

} // namespace game
