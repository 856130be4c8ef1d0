/*
 * Produces the 64-bit Mersenne Twister sequence and can save and resume it. Seed() fills the words
 * and marks the batch as used up, so the first draw runs Twist(), which remakes the whole batch;
 * operator() then hands out one word per call, tempered on the way. State() writes the untempered
 * words and the read position, which Restore() reads back so that drawing continues at the same
 * place.
 */
#include "platform/MersenneTwister64.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t Shift = 156;
constexpr uint64_t Matrix = UINT64_C(0xb5026f5aa96619e9);
// The top 33 bits; Lower keeps the other 31.
constexpr uint64_t Upper = ~UINT64_C(0) << 31;
constexpr uint64_t Lower = ~Upper;

uint64_t Mix(uint64_t high, uint64_t low, uint64_t far) {
    const uint64_t y = (high & Upper) | (low & Lower);
    return far ^ (y >> 1) ^ ((y & 1u) != 0 ? Matrix : 0u);
}

} // namespace

void MersenneTwister64::Seed(uint64_t seed) {
    words[0] = seed;
    for (std::size_t i = 1; i < Words; ++i) {
        words[i] = UINT64_C(6364136223846793005) * (words[i - 1] ^ (words[i - 1] >> 62)) + i;
    }
    next = Words;
}

// Works in place and in ascending order: from k = 156 on, the far word wraps round to words[0],
// already remade in this pass.
void MersenneTwister64::Twist() {
    for (std::size_t k = 0; k < Words - Shift; ++k) {
        words[k] = Mix(words[k], words[k + 1], words[k + Shift]);
    }
    for (std::size_t k = Words - Shift; k < Words - 1; ++k) {
        words[k] = Mix(words[k], words[k + 1], words[k + Shift - Words]);
    }
    words[Words - 1] = Mix(words[Words - 1], words[0], words[Shift - 1]);
    next = 0;
}

uint64_t MersenneTwister64::operator()() {
    if (next >= Words) {
        Twist();
    }
    uint64_t z = words[next++];
    z ^= (z >> 29) & UINT64_C(0x5555555555555555);
    z ^= (z << 17) & UINT64_C(0x71d67fffeda60000);
    z ^= (z << 37) & UINT64_C(0xfff7eee000000000);
    z ^= z >> 43;
    return z;
}

std::string MersenneTwister64::State() const {
    std::string text;
    // At most 20 digits for a 64-bit number, plus the blank.
    text.reserve(Words * 21);
    char number[24];
    for (const uint64_t w : words) {
        const auto end = std::to_chars(number, number + sizeof number, w).ptr;
        text.append(number, end).push_back(' ');
    }
    const auto end = std::to_chars(number, number + sizeof number, next).ptr;
    text.append(number, end);
    return text;
}

// Words and position change only once the whole text has passed, so a refused text leaves the
// generator as it was.
bool MersenneTwister64::Restore(const std::string& text) {
    // Decimal numbers separated by blanks, nothing else; at most one more than the words.
    std::vector<uint64_t> numbers;
    const char* at = text.data();
    const char* const end = at + text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (true) {
        while (at != end && blank(*at)) {
            ++at;
        }
        if (at == end) {
            break;
        }
        if (numbers.size() > Words) {
            return false;
        }
        uint64_t value = 0;
        const auto read = std::from_chars(at, end, value);
        // Refuses overflow and also "12x", where reading stops at a character that is no blank.
        if (read.ec != std::errc() || (read.ptr != end && !blank(*read.ptr))) {
            return false;
        }
        numbers.push_back(value);
        at = read.ptr;
    }
    if (numbers.size() == Words + 1) {
        // A position equal to Words is valid: State() writes it right after Seed().
        if (numbers[Words] > Words) {
            return false;
        }
        std::copy(numbers.begin(), numbers.begin() + Words, words.begin());
        next = static_cast<std::size_t>(numbers[Words]);
        return true;
    }
    if (numbers.size() == Words) {
        // The standard's form is the last 312 words made, oldest first: a batch used up to its end.
        std::copy(numbers.begin(), numbers.end(), words.begin());
        next = Words;
        return true;
    }
    return false;
}

} // namespace engine
