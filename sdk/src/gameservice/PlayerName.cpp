/*
 * Turns UTF-8 text into a short printable player name, and counts or trims names by code point
 * rather than by byte. One decoder drives all three operations; it advances its index on malformed
 * input too, so their loops always end.
 */
#include "sdk/gameservice/PlayerName.hpp"
#include "gameservice/Utf8.hpp"

#include <cstdint>
#include <optional>

namespace sdk::gameservice {

namespace {
// The next code point of `s` from `i` (moving `i` past it), or nullopt for a malformed sequence
// (then `i` moves one byte on).
std::optional<char32_t> NextCodePoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t lead = byte(i);
    size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    // Only the lead byte is given up: for E2 41 at the end of the text, 41 is still read next as
    // 'A'.
    if (i + length > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms too: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return cp;
}

// Control characters and the invisible ones that reorder or hide text.
bool Unwanted(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFD;
}

bool Blank(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

} // namespace

std::string PlayerName::Clean(std::string_view typed) {
    std::string out;
    size_t length = 0;
    bool pendingBlank = false;
    for (size_t i = 0; i < typed.size() && length < MaxLength;) {
        const std::optional<char32_t> c = NextCodePoint(typed, i);
        if (!c || Unwanted(*c)) {
            continue;
        }
        if (Blank(*c)) {
            // Blanks wait for a visible character: leading ones vanish, a run becomes one space,
            // and trailing ones are never written.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) {
            // The space and the character after it need two free places.
            if (length + 1 >= MaxLength) {
                break; // a name never ends in a blank
            }
            out += ' ';
            ++length;
            pendingBlank = false;
        }
        AppendUtf8(out, *c);
        ++length;
    }
    return out;
}

// Each byte given up as malformed counts as one, so uncleaned text can measure longer than its
// cleaned form.
size_t PlayerName::Length(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size();) {
        (void)NextCodePoint(utf8, i);
        ++n;
    }
    return n;
}

// For "aé" (61 C3 A9) `last` ends at 1, leaving "a"; an empty name stays empty.
std::string PlayerName::DropLast(std::string_view name) {
    size_t last = 0;
    for (size_t i = 0; i < name.size();) {
        last = i;
        (void)NextCodePoint(name, i);
    }
    return std::string(name.substr(0, last));
}

} // namespace sdk::gameservice
