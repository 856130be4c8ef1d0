#pragma once

#include <cstdint>

namespace game {

/// One character bought with gold, as kept inside SavedData.
struct SavedCharacter {
    /// XML element name of the record.
    static constexpr const char* RecordName = "SavedCharacter";

    /// The character's number: its index in the character spawner's list of templates.
    int32_t id = 0;

    /// Lists the fields for engine::WriteRecord / engine::ReadRecord, in stored order.
    template <class Visitor> void Fields(Visitor& v) { v("id", id); }
};

} // namespace game
