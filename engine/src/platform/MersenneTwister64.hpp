#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/platform/MersenneTwister64.hpp is internal to the engine; include engine/platform/Random.hpp instead"
#endif
// The 64-bit Mersenne Twister, with the output the language standard fixes for std::mt19937_64,
// and a state text of our own choosing. The standard libraries agree on the numbers but not on the
// text: GNU's writes its 312 words and the place of the next one, LLVM's (the browser build's) writes
// the 312 words rotated and no place, and neither reads the other's. A replay carries this text
// from one build to the other, so the generator is this one in every build.

#include <array>
#include <cstdint>
#include <string>

namespace engine {

class MersenneTwister64 final {
public:
    static constexpr std::size_t Words = 312;

    explicit MersenneTwister64(uint64_t seed = 5489u) { Seed(seed); }

    /// Restarts the sequence as std::mt19937_64(seed) starts it.
    void Seed(uint64_t seed);
    /// The next 64-bit number.
    uint64_t operator()();

    /// The whole state as text: the 312 words and the place of the next one, as GNU's standard library
    /// streams std::mt19937_64 (which every replay written so far on Linux holds).
    std::string State() const;
    /// Puts back a state from State(), or the standard's form of one (the 312 last words, oldest first,
    /// as LLVM's library streams it); false, with nothing changed, for any other text.
    bool Restore(const std::string& text);

private:
    void Twist();
    std::array<uint64_t, Words> words{};
    std::size_t next = Words;
};

} // namespace engine
