/*
 * Makes text printable: well-formed visible characters pass unchanged, while hidden ones and bytes
 * that are not UTF-8 become escapes. Printable takes one item at a time off the front, letting
 * Decode find its length and Hidden decide whether Escape must spell it out.
 */
#include "engine/platform/OutsideText.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace engine {

namespace {
// The code point that starts `text` and its length in bytes; nothing for a byte that does not start a
// well-formed UTF-8 sequence (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::pair<char32_t, size_t>> Decode(std::string_view text) {
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    // Needs at least one byte, which Printable's loop ensures.
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        return std::pair{char32_t{lead}, size_t{1}};
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each following byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC,
        // the euro sign.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The lower bound is what catches overlong forms: C0 80 gives 0, below the 0x80 that two bytes
    // must reach.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

// Characters that move the cursor, switch the terminal's modes or turn text round unseen.
bool Hidden(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::string Escape(char32_t c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default:
        break;
    }
    // Large enough because the highest character Hidden picks is U+FEFF: the longest escape is six
    // characters and the closing null.
    char out[8];
    std::snprintf(out, sizeof out, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
    return out;
}
} // namespace

std::string OutsideText::Printable(std::string_view text, size_t limit) {
    std::string out;
    size_t shown = 0;
    while (!text.empty()) {
        // The limit counts characters and escapes, not bytes, and is tested only while text
        // remains, so a text of exactly that many characters gets no ellipsis.
        if (shown >= limit) {
            out += "…";
            break;
        }
        const auto decoded = Decode(text);
        if (!decoded) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<uint8_t>(text[0])));
            out += escaped;
            // Drops a single byte, so decoding picks up at the very next one: FF 41 becomes \xFFA.
            text.remove_prefix(1);
        } else if (Hidden(decoded->first)) {
            out += Escape(decoded->first);
            text.remove_prefix(decoded->second);
        } else {
            out.append(text.substr(0, decoded->second));
            text.remove_prefix(decoded->second);
        }
        ++shown;
    }
    return out;
}

} // namespace engine
