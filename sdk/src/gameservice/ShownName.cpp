/*
 * Turns a player name into text the font can draw, and text into a caption that fits a given
 * width. Readable decodes the name into code points, gathers neighbouring ones without a glyph
 * into runs and has Spelled put each run into Latin letters. Fit takes its text as given, so a
 * caller runs Readable first when the name may hold such characters. Both ask the current engine
 * for its text metrics on each call and keep no state between calls.
 */
#include "gameservice/ShownName.hpp"
#include "gameservice/Utf8.hpp"

#include "engine/core/Engine.hpp"
#include "engine/platform/LatinSpelling.hpp"
#include "engine/render/TextMetrics.hpp"
#include "sdk/gameservice/PlayerName.hpp"

#include <cstdint>
#include <string>

namespace sdk::gameservice {

namespace {
constexpr char32_t Replacement = 0xFFFD;

// The code points of `text`; each malformed piece (a maximal subpart of a sequence, as the Unicode
// standard counts it) reads as one U+FFFD.
std::u32string Decode(std::string_view text) {
    std::u32string out;
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = byte(i);
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t cp = 0;
        uint8_t low = 0x80, high = 0xBF; // the range of the byte after the lead
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F;
            // The second byte has a narrower range after four leads: E0 and F0 raise the floor to
            // keep out overlong forms, ED lowers the ceiling to keep out surrogates, and F4 to
            // keep out values above U+10FFFF. So ED A0 80 stops at A0 and gives three U+FFFD, one
            // for each byte.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            out += Replacement;
            ++i;
            continue;
        }
        size_t taken = 1;
        while (taken < length && i + taken < text.size()) {
            const uint8_t next = byte(i + taken);
            if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) {
                break;
            }
            // Each continuation byte adds six bits: E5 B1 B1 goes 0x5, 0x171, 0x5C71, which is 山.
            cp = (cp << 6) | (next & 0x3F);
            ++taken;
        }
        // A sequence cut short by a wrong byte or the end of the text gives one U+FFFD. Only the
        // bytes taken are skipped, so the byte that broke it is read again as a lead: E5 B1 41
        // gives U+FFFD, then "A".
        out += taken == length ? cp : Replacement;
        i += taken;
    }
    return out;
}

// White space that separates words (the no-break spaces hold words together and stay).
bool Separating(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F) || c == 0x85 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x205F || c == 0x3000;
}

// `run` (characters the font lacks) in letters it has, "?" for what stays out of reach.
std::string Spelled(const std::u32string& run, engine::TextMetrics& metrics) {
    std::string utf8;
    for (const char32_t c : run) {
        AppendUtf8(utf8, c);
    }
    std::u32string shown;
    // The spelling can itself hold characters the font lacks, so each one is checked again.
    for (const char32_t c : Decode(engine::LatinSpelling::Of(utf8))) {
        shown += metrics.Draws(c) ? c : U'?';
    }
    size_t first = 0;
    // Blanks at both ends go, because Readable sets its own spaces around the run.
    size_t last = shown.size();
    while (first < last && Separating(shown[first])) {
        ++first;
    }
    while (last > first && Separating(shown[last - 1])) {
        --last;
    }
    std::string out;
    for (size_t k = first; k < last; ++k) {
        AppendUtf8(out, shown[k]);
    }
    return out;
}
} // namespace

std::string ShownName::Readable(std::string_view name) {
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    std::string out;
    std::u32string missing;
    bool spaceAdded = false; // the last character out is a space set after spelled letters
    const auto flush = [&] {
        if (missing.empty()) {
            return;
        }
        // Set apart from the letters around it, as the words they were.
        if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
        out += Spelled(missing, metrics);
        missing.clear();
        out += ' ';
        spaceAdded = true;
    };
    for (const char32_t c : Decode(name)) {
        if (metrics.Draws(c)) {
            flush();
            // A real space right after a spelled run is swallowed, since flush has just added one;
            // a second real space is kept.
            if (!(c == ' ' && spaceAdded)) {
                AppendUtf8(out, c);
            }
            spaceAdded = false;
        } else {
            missing += c;
        }
    }
    flush();
    if (spaceAdded) {
        out.pop_back();
    }
    return out;
}

ShownName::Fitted ShownName::Fit(const std::string& text, float width, float fontSize, float smallest) {
    engine::TextMetrics& metrics = engine::Engine::Current().Metrics();
    // Each step takes 6% off: from 38 down to 28 it tries 38, 35.7, 33.6, 31.6 and 29.7. The next
    // would be 27.9, so the loop ends and `smallest` itself is tried below.
    for (float size = fontSize; size > smallest; size *= 0.94f) {
        if (metrics.Width(text, size) <= width) {
            return {text, size};
        }
    }
    if (metrics.Width(text, smallest) <= width) {
        return {text, smallest};
    }
    const std::string ellipsis = metrics.Draws(U'\u2026') ? "\u2026" : "...";
    std::string cut = text;
    // The ellipsis is measured together with the text. If no part of the text fits beside it, the
    // ellipsis is returned alone.
    while (!cut.empty() && metrics.Width(cut + ellipsis, smallest) > width) {
        cut = PlayerName::DropLast(cut);
    }
    while (!cut.empty() && cut.back() == ' ') {
        cut.pop_back();
    }
    return {cut + ellipsis, smallest};
}

} // namespace sdk::gameservice
