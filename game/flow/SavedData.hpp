#pragma once

#include "game/flow/SavedCharacter.hpp"

#include <cstdint>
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

    /// Lists the fields for engine::WriteRecord / engine::ReadRecord, in stored order.
    template <class Visitor> void Fields(Visitor& v) {
        v("Gold", Gold);
        v("CurrentMission", CurrentMission);
        v("Characters", Characters);
    }
};

} // namespace game
