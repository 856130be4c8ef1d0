// The words of a sound recipe: tokens, numbers, pitches and names.
#include "audio/SynthInternal.hpp"
#include "engine/audio/Synth.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

namespace engine::synth {

// Matches whole words exactly, so "Wave" is not found. The array size has to equal the number of
// words: a spare slot would hold an empty view, and an empty word would then count as a property.
bool IsVoiceProperty(std::string_view word) {
    static constexpr std::array<std::string_view, 10> words = {
        "wave", "adsr", "volume", "pitch", "slide", "lowpass", "highpass", "vibrato", "pan", "gate"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsTopLevel(std::string_view word) {
    static constexpr std::array<std::string_view, 10> words = {
        "voice", "play", "length", "peak", "tempo", "steps", "meter", "loop", "pattern", "order"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The words are views into the line, so the text behind it must outlive the result. A blank line
// or one with only a comment gives an empty list.
std::vector<std::string_view> Tokenize(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // A '#' starts a comment only where a word would begin. The inner loop below does not stop
        // at it, so "play A#3 # low" gives "play" and "A#3", with the sharp intact.
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        words.push_back(line.substr(begin, i - begin));
    }
    return words;
}

std::string Quote(std::string_view word) {
    return "'" + std::string(word) + "'";
}

std::string FormatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The whole word has to be a number: "12x" stops before the end and throws. The finite check turns
// away "inf" and "nan", which the parser itself accepts.
double ParseNumber(std::string_view word, int line, std::string_view what) {
    double value = 0.0;
    const char* const end = word.data() + word.size();
    // fast_float reads like std::from_chars (no locale, no leading '+'), which not every library has for
    // doubles.
    const auto [ptr, ec] = fast_float::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        throw RecipeError(line, "bad number " + Quote(word) + " for " + std::string(what));
    }
    return value;
}

// Both bounds are allowed values. ParseNumber has already refused NaN, which would slip through
// these two comparisons.
double ParseRanged(std::string_view word, int line, std::string_view what, double lo, double hi) {
    const double value = ParseNumber(word, line, what);
    if (value < lo || value > hi) {
        throw RecipeError(line, std::string(what) + " " + FormatNumber(value) + " is out of range (" +
                                    FormatNumber(lo) + " to " + FormatNumber(hi) + ")");
    }
    return value;
}

// Reads through double, so "4.0" and "1e2" pass as 4 and 100 while "2.5" throws. The range check
// comes first and keeps the value within int for the cast.
int ParseCount(std::string_view word, int line, std::string_view what, int lo, int hi) {
    const double value = ParseRanged(word, line, what, lo, hi);
    if (value != std::floor(value)) {
        throw RecipeError(line, std::string(what) + " must be a whole number, not " + Quote(word));
    }
    return static_cast<int>(value);
}

// Note names (C4, A#3, Bb2) or frequencies (440Hz).
double ParsePitch(std::string_view word, int line) {
    // More than two characters means that at least one stands before the unit. A bare "Hz" goes on
    // to the note branch and fails there, as H is past G.
    if (word.size() > 2) {
        const std::string_view unit = word.substr(word.size() - 2);
        if ((unit[0] == 'H' || unit[0] == 'h') && (unit[1] == 'z' || unit[1] == 'Z')) {
            return ParseRanged(word.substr(0, word.size() - 2), line, "frequency", 10.0, 44100.0);
        }
    }
    static constexpr std::array<int, 7> semitoneOf = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const auto bad = [&]() {
        return RecipeError(line, "bad pitch " + Quote(word) +
                                     " (use a note like C4, A#3, Bb2 or a frequency like 440Hz)");
    };
    if (word.empty()) {
        throw bad();
    }
    const char letter = static_cast<char>(word[0] >= 'a' ? word[0] - 'a' + 'A' : word[0]);
    if (letter < 'A' || letter > 'G') {
        throw bad();
    }
    // Semitones count from C, because octave numbers change at C and not at A.
    int semitone = semitoneOf[static_cast<std::size_t>(letter - 'A')];
    std::size_t i = 1;
    if (i < word.size() && word[i] == '#') {
        ++semitone;
        ++i;
    } else if (i < word.size() && word[i] == 'b' && i + 1 < word.size()) {
        --semitone;
        ++i;
    }
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '9') {
        throw bad();
    }
    const int octave = word[i] - '0';
    // C4 gives (4 + 1) * 12 + 0 = 60, and A4 gives 69, the 440 Hz reference. Bb2 is 36 + 11 - 1 =
    // 46, so 23 semitones below it, about 116.5 Hz. A flat or sharp may cross the octave: Cb4 is
    // 59, the same as B3.
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

bool IsValidName(std::string_view name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // bytes past ASCII.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

} // namespace engine::synth
