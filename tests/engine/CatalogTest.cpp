// The game's own reader of compiled message catalogs: what it finds in a good one, and that a damaged
// one is refused with a reason instead of being read past its end.

#include "engine/platform/Catalog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The bytes msgfmt writes for `entries` (sorted originals, no hash table), in either byte order.
std::string MoBytes(std::vector<std::pair<std::string, std::string>> entries, bool bigEndian = false) {
    std::string out;
    // Byte i comes from bit 8 * i, or 8 * (3 - i) for big endian: 0x950412de is written de 12 04
    // 95, or 95 04 12 de.
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out += static_cast<char>((v >> (8 * (bigEndian ? 3 - i : i))) & 0xff);
        }
    };
    const auto n = static_cast<uint32_t>(entries.size());
    // Seven header words take 28 bytes, then each table takes 8 bytes an entry. With two entries
    // the tables start at 28 and 44 and the strings at 60.
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(originals);
    word(translations);
    word(0);
    word(0);
    std::string strings;
    std::vector<std::pair<uint32_t, uint32_t>> tables[2];
    for (int side = 0; side < 2; ++side) {
        for (const auto& entry : entries) {
            const std::string& s = side == 0 ? entry.first : entry.second;
            // The length leaves out the NUL, while `at` steps over it: "Close" at 60 has length 5,
            // and the next string starts at 66.
            tables[side].emplace_back(static_cast<uint32_t>(s.size()), at);
            strings += s;
            strings += '\0';
            at += static_cast<uint32_t>(s.size()) + 1;
        }
    }
    for (const auto& table : tables) {
        for (const auto& [length, offset] : table) {
            word(length);
            word(offset);
        }
    }
    return out + strings;
}

// Overwrites four bytes in place, lowest first, so it fits only the little-endian catalogs MoBytes
// makes by default; `at` + 4 must lie within the string.
void PutWord(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

TEST(CatalogTest, FindsEachTranslationInEitherByteOrder) {
    // The NUL between the plural forms is added as a character, since a literal holding it would
    // be cut there on conversion to std::string.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Close", "Schließen"},
        {"Score : {0}", "Очки : {0}"},
        {std::string("1 crate") + '\0' + "{0} crates", std::string("1 Kiste") + '\0' + "{0} Kisten"},
        {"Untranslated", ""}};
    for (const bool big : {false, true}) {
        std::string why;
        const auto catalog = Catalog::Parse(MoBytes(entries, big), why);
        ASSERT_TRUE(catalog.has_value()) << why;
        ASSERT_NE(catalog->Find("Close"), nullptr);
        EXPECT_EQ(*catalog->Find("Close"), "Schließen");
        EXPECT_EQ(*catalog->Find("Score : {0}"), "Очки : {0}");
        ASSERT_NE(catalog->Find("1 crate"), nullptr) << "a plural entry answers for its singular";
        EXPECT_EQ(*catalog->Find("1 crate"), "1 Kiste");
        EXPECT_EQ(catalog->Find("Untranslated"), nullptr) << "an empty translation stays English";
        EXPECT_EQ(catalog->Find(""), nullptr) << "the header is no text";
        EXPECT_EQ(catalog->Find("Clos"), nullptr);
        // Five entries less the header and the untranslated one.
        EXPECT_EQ(catalog->Size(), 3u);
    }
}

// Each damage points a table or a string outside the file, or the header does not add up; the reader
// must say so and read nothing beyond the bytes (the sanitizer build watches that).
TEST(CatalogTest, RefusesADamagedCatalogWithAReason) {
    const std::string good = MoBytes({{"Close", "Fermer"}, {"Level", "Niveau"}});
    // Where the tables of `good` start: two originals at 8 bytes each put the translations at 44.
    // A row holds the length, then the offset 4 bytes on.
    const size_t firstOriginal = 28;
    const size_t firstTranslation = 28 + 16;
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::vector<Damage> cases;
    cases.push_back({"empty", ""});
    // Longer than the header, so it is the magic number that fails and not the size.
    cases.push_back({"not a catalog", std::string(64, 'x')});
    cases.push_back({"header cut short", good.substr(0, 14)});
    // The header is whole, but the first table ends in the middle of its second row.
    cases.push_back({"tables cut off", good.substr(0, 40)});
    std::string huge = good;
    // Offset 8 holds the count. Times 8 it wraps in 32 bits, so a table size worked out that way
    // would be wrong.
    PutWord(huge, 8, 0xffffffffu);
    cases.push_back({"counts more texts than it holds", huge});
    std::string farTable = good;
    // Two rows need 16 bytes, and 0xfffffff0 + 16 is 0 in 32 bits: a wrapped end would seem to lie
    // inside the file.
    PutWord(farTable, 12, 0xfffffff0u);
    cases.push_back({"table beyond the end", farTable});
    std::string farString = good;
    PutWord(farString, firstTranslation + 4, static_cast<uint32_t>(good.size()) + 10);
    cases.push_back({"string beyond the end", farString});
    std::string longString = good;
    // The string starts at 60, and 60 + 0xffffffff wraps to 59, again an end that looks harmless.
    PutWord(longString, firstOriginal, 0xffffffffu);
    cases.push_back({"length that wraps past the end", longString});
    std::string noNul = good;
    noNul.back() = 'x';
    cases.push_back({"last string without its NUL", noNul});
    std::string revision = good;
    PutWord(revision, 4, 0x00020000u);
    cases.push_back({"unknown revision", revision});
    for (const Damage& damage : cases) {
        // A new `why` for each case, so that a reason left by the one before can't stand in for a
        // missing one.
        std::string why;
        EXPECT_FALSE(Catalog::Parse(damage.bytes, why).has_value()) << damage.what;
        EXPECT_FALSE(why.empty()) << damage.what;
    }
}

} // namespace
} // namespace engine
