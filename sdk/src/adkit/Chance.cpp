/*
 * Rolls chances from one generator state shared by all callers, so the same seed and the same
 * order of rolls repeat the same outcomes.
 */
#include "sdk/adkit/Chance.hpp"

namespace sdk::adkit {

namespace {
uint64_t state = 0x9e3779b97f4a7c15ULL;

// splitmix64: small, fast and the same everywhere.
uint64_t Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

bool Chance::Roll(double p) {
    // Certain outcomes return without advancing the state.
    if (p <= 0.0) {
        return false;
    }
    if (p >= 1.0) {
        return true;
    }
    return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p;
}

void Chance::Reseed(uint64_t seed) {
    state = seed ^ 0x9e3779b97f4a7c15ULL;
}

} // namespace sdk::adkit
