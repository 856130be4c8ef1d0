// The catalogs the build compiles from po/: each language translates every text of the template,
// keeps its placeholders, and uses only letters the game's font has.

#include "tests/game/GameTestFixture.hpp"

#include "engine/platform/Assets.hpp"
#include "engine/platform/Catalog.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/TextMetrics.hpp"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace game::test {
namespace {

// The template's texts (po/cratefall.pot, one line each as scripts/translations writes it).
std::vector<std::string> TemplateTexts() {
    std::ifstream in(std::filesystem::path(CRATEFALL_SOURCE_DIR) / "po" / "cratefall.pot");
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        // An entry with an empty text, msgid "", is exactly 8 characters long and is skipped; the
        // catalog's header has that form.
        if (line.starts_with("msgid \"") && line.size() > 8) {
            std::string text;
            // Starts behind the 7 characters of msgid and its quote and stops before the closing
            // quote. For msgid "Play", 12 characters long, it copies positions 7 to 10.
            for (size_t i = 7; i + 1 < line.size(); ++i) {
                // Drops the backslash and keeps the character after it, so an escaped quote
                // becomes a plain one. The length test keeps the closing quote from being taken as
                // the escaped character.
                if (line[i] == '\\' && i + 2 < line.size()) {
                    ++i;
                }
                text += line[i];
            }
            texts.push_back(text);
        }
    }
    return texts;
}

// The {0}, {1}... that engine::Fill replaces.
std::set<std::string> Placeholders(const std::string& text) {
    // A set, because a translation may reorder or repeat placeholders: "{1} of {0}" matches "{0} /
    // {1}". Just one digit between the braces is recognised.
    std::set<std::string> found;
    for (size_t at = text.find('{'); at != std::string::npos && at + 2 < text.size();
         at = text.find('{', at + 1)) {
        if (text[at + 1] >= '0' && text[at + 1] <= '9' && text[at + 2] == '}') {
            found.insert(text.substr(at, 3));
        }
    }
    return found;
}

// Decodes UTF-8 and expects well-formed input.
std::vector<char32_t> Codepoints(const std::string& utf8) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        // The lead byte keeps its payload bits and each following byte adds six. For é, bytes c3
        // a9, the length is 2 and the mask 0x1f, which leaves 3; 3 * 64 + 0x29 gives 0xe9.
        char32_t cp = length == 1 ? c : c & (0x7f >> length);
        // The second condition stops at the end of the string if the last character is cut short.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

class TranslationsTest : public GameTestFixture {};

TEST_F(TranslationsTest, EveryLanguageTranslatesEveryTextInTheFontsLetters) {
    const std::vector<std::string> texts = TemplateTexts();
    // Without this, a template that was read as empty would let every language pass with nothing
    // compared.
    ASSERT_GT(texts.size(), 100u);
    engine::TextMetrics& metrics = engine.Metrics();
    for (const std::string& language : engine::Translation::Languages()) {
        // The template's texts are the English ones, so there is no translation to compare.
        if (language == "en") {
            continue;
        }
        SCOPED_TRACE(language);
        const auto file =
            std::filesystem::path(CRATEFALL_BUILD_CATALOGS) / language / "LC_MESSAGES" / "cratefall.mo";
        const auto bytes = engine::Assets::ReadFile(file);
        // A catalog that cannot be read or parsed ends the whole test, leaving later languages
        // unchecked. A single untranslated text below is recorded and skipped instead, so one run
        // lists them all.
        ASSERT_TRUE(bytes.has_value()) << file;
        std::string why;
        const auto catalog = engine::Catalog::Parse(*bytes, why);
        ASSERT_TRUE(catalog.has_value()) << why;
        for (const std::string& text : texts) {
            const std::string* translated = catalog->Find(text);
            if (translated == nullptr) {
                ADD_FAILURE() << "no translation of \"" << text
                              << "\" (run scripts/translations, then translate it)";
                continue;
            }
            EXPECT_EQ(Placeholders(*translated), Placeholders(text)) << "\"" << *translated << "\"";
            for (const char32_t cp : Codepoints(*translated)) {
                EXPECT_TRUE(metrics.Draws(cp)) << "U+" << std::hex << static_cast<uint32_t>(cp) << " in \""
                                               << *translated << "\" is not in the font";
            }
        }
    }
}

} // namespace
} // namespace game::test
