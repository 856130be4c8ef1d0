#pragma once

#include <cstdint>
#include <string>

namespace engine {

/// The game's one source of uniform random numbers. Seeded from the system at start-up; Seed() makes a run
/// reproducible. Safe to call from any thread, but draws from several threads interleave unpredictably.
/// The generator belongs to the process, not to an engine: a new engine does not reseed it.
class Random final {
public:
    /// Static service only.
    Random() = delete;

    /// Restarts the sequence; the same seed gives the same draws on every platform and standard library
    /// (the engine maps the raw 64-bit output to ranges itself).
    static void Seed(uint64_t seed);
    /// The generator's whole state as portable text (the same on every standard library), so that a run
    /// can be played again from where it began.
    static std::string State();
    /// Puts back a state from State(); false (and the generator untouched) for text that is not one.
    static bool Restore(const std::string& state);
    /// A whole number in [minInclusive, maxExclusive); answers minInclusive when maxExclusive <=
    /// minInclusive.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    /// A number in the closed interval between the two bounds (either order); NaN bounds answer minInclusive.
    static float Range(float minInclusive, float maxInclusive);
};

} // namespace engine
