#pragma once
// The stand-in networks' dice: fill and failure draws from one seeded generator of their own, so
// the game's random sequence is never disturbed by advertising. Main thread only.

#include <cstdint>

namespace sdk::adkit {

class Chance final {
public:
    /// Static service only.
    Chance() = delete;

    /// True with probability `p` (0 never, 1 always).
    static bool Roll(double p);
    /// Starts the sequence again from `seed` (AdSettings::seed).
    static void Reseed(uint64_t seed);
};

} // namespace sdk::adkit
