#pragma once
// A short hash of what the rules play with: every body's position and speed, the score, the lives,
// the carried stack, the spawner's state and the flow's state. Two runs with the same hash at the
// same frame are, for every practical purpose, in the same state.

#include <cstdint>

namespace game {

class StateHash final {
public:
    /// Static helper only.
    StateHash() = delete;

    /// The hash of the loaded scenes now (32 bits of FNV-1a over the exact bits).
    static uint32_t Now();
};

} // namespace game
