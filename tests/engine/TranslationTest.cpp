// Which language the player reads, and what a missing or damaged catalog leaves on screen.

#include "engine/platform/Translation.hpp"
#include "engine/core/Engine.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace engine {
namespace {

// Sets the locale variables for one test and puts the old values back.
class Environment {
public:
    // Variables missing from the given map are unset rather than left alone, so the locale of the
    // machine running the tests cannot leak into a case: {"LANG", "C"} also clears LANGUAGE,
    // LC_ALL and LC_MESSAGES.
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(name);
            // The old value is copied into a string before the variable changes, because setenv
            // and unsetenv may invalidate the pointer getenv returned.
            saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
            const auto it = values.find(name);
            if (it != values.end()) {
                setenv(name, it->second.c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }
    // A variable that did not exist before is removed again, not set to an empty text.
    ~Environment() {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    // A copy would put the old values back a second time, perhaps in the middle of another test.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // An empty optional means the variable was unset, which differs from one set to "".
    std::map<std::string, std::optional<std::string>> saved;
};

TEST(TranslationTest, MatchesLocaleNamesToTheLanguagesSpoken) {
    // A null language means no match is expected. Encoding and modifier are ignored
    // ("fr_CA.utf8@euro" gives "fr"), case and "-" for "_" do not matter, and another region still
    // finds the language: "pt_PT" gives "pt_BR".
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "de"}, {"de_AT", "de"},       {"fr_CA.utf8@euro", "fr"}, {"pt_BR", "pt_BR"},
        {"pt-BR", "pt_BR"},    {"pt_PT", "pt_BR"},    {"pt", "pt_BR"},           {"ru", "ru"},
        {"RU_ru", "ru"},       {"en_GB.UTF-8", "en"}, {"nl_BE", "nl"},           {"pl_PL", "pl"},
        {"ja_JP", nullptr},    {"C", nullptr},        {"C.UTF-8", nullptr},      {"POSIX", nullptr},
        {"", nullptr},         {"_", nullptr},
    };
    for (const auto& [name, language] : cases) {
        const auto matched = Translation::Match(name);
        if (language == nullptr) {
            EXPECT_FALSE(matched.has_value()) << name;
        } else {
            // The fallback "none" equals no expected code, so a missing match fails with a
            // readable value instead of throwing.
            EXPECT_EQ(matched.value_or("none"), language) << name;
        }
    }
}

TEST(TranslationTest, EveryLanguageHasItsOwnName) {
    for (const std::string& language : Translation::Languages()) {
        EXPECT_FALSE(Translation::NativeName(language).empty()) << language;
    }
    EXPECT_EQ(Translation::NativeName("ru"), "Русский");
    EXPECT_EQ(Translation::NativeName("pt"), "") << "codes, not locale names";
}

TEST(TranslationTest, TheSystemsLanguageIsReadAsGettextReadsIt) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* language;
    };
    // LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE is a list tried from the left: in
    // "ja:nl:de" ja is not spoken, so nl wins. When nothing in it is spoken, the locale decides,
    // and English is the last resort.
    const Case cases[] = {
        {{{"LANG", "ru_RU.UTF-8"}}, "ru"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}}, "it"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LC_ALL", "fr_FR"}}, "fr"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:nl:de"}}, "nl"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "ja"}}, "de"},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en"}, // LANGUAGE counts only beside a real locale
        {{{"LANG", "ja_JP.UTF-8"}}, "en"},
        {{}, "en"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the old variables are back before the next case sets
        // its own.
        const Environment env(c.env);
        EXPECT_EQ(Translation::FromEnvironment(), c.language) << c.env.begin()->second;
    }
    // The system's language, the setting and the command line all differ below, so the result
    // tells which of them decided.
    const Environment env(std::map<std::string, std::string>{{"LANG", "ru_RU.UTF-8"}});
    EXPECT_EQ(Translation::Choose("", ""), "ru") << "nothing chosen: the system's";
    EXPECT_EQ(Translation::Choose("", "pl"), "pl") << "the settings win over the system";
    EXPECT_EQ(Translation::Choose("de_DE", "pl"), "de") << "the command line wins over the settings";
    EXPECT_EQ(Translation::Choose("xx", "klingon"), "ru") << "names the game does not speak are passed over";
}

TEST(TranslationTest, FillPutsValuesWhereTheTranslationWantsThem) {
    EXPECT_EQ(Fill("{0} of {1} unlocked", {"3", "8"}), "3 of 8 unlocked");
    EXPECT_EQ(Fill("Получено: {1}, {0}", {"3", "8"}), "Получено: 8, 3");
    // With one value, {2} is out of range, {x} and {} hold no number, and "{0" is never closed
    // although value 0 exists.
    EXPECT_EQ(Fill("{2} {x} {} {0", {"a"}), "{2} {x} {} {0") << "what names no value stays as written";
}

class TranslationCatalogTest : public ::testing::Test {
protected:
    TranslationCatalogTest() {
        std::filesystem::create_directories(folder / "de" / "LC_MESSAGES");
        Translation::SetFolder(folder);
    }
    // The folder is reset before it is deleted, so the static Translation does not go on pointing
    // at a removed directory into the next test.
    ~TranslationCatalogTest() override {
        Translation::SetFolder({});
        std::filesystem::remove_all(folder);
    }
    void WriteGerman(const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a test loads them.
        std::ofstream(folder / "de" / "LC_MESSAGES" / "cratefall.mo", std::ios::binary) << bytes;
    }
    Engine engine{[] {
        EngineDef def;
        def.headless = true;
        return def;
    }()};
    // The process id keeps test runs going on at the same time out of each other's catalogs.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cratefall-catalogs-" + std::to_string(::getpid()));
};

TEST_F(TranslationCatalogTest, ADamagedOrMissingCatalogLeavesEnglishAndSaysSo) {
    WriteGerman("this is no catalog");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Translation::Use("de"));
    EXPECT_FALSE(Translation::Use("fr")); // no file at all
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Translation::Current(), "en");
    EXPECT_EQ(Tr("Close"), "Close");
    // The two messages differ: the German file is there but holds no catalog, while the French one
    // cannot be read at all.
    EXPECT_NE(said.find("\"de\" (not a message catalog)"), std::string::npos) << said;
    EXPECT_NE(said.find("\"fr\" (cannot read"), std::string::npos) << said;
}

TEST_F(TranslationCatalogTest, FollowingTheSettingsStartsWithTheGameAndEndsWithTheEngine) {
    // Before the game starts following, a preference changes nothing: tools and tests stay English.
    Translation::Follow("de");
    EXPECT_EQ(Translation::Current(), "en");
    const std::filesystem::path built = CRATEFALL_BUILD_CATALOGS;
    Translation::SetFolder(built);
    // Set before Start so that following the system means English here, whatever the machine's own
    // locale is.
    const Environment env(std::map<std::string, std::string>{{"LANG", "C"}});
    Translation::Start("");
    EXPECT_EQ(Translation::Current(), "en");
    // The same call that changed nothing above now switches the language, since Start has run.
    Translation::Follow("de");
    EXPECT_EQ(Translation::Current(), "de");
    EXPECT_EQ(Tr("Close"), "Schließen");
    Translation::Follow("");
    EXPECT_EQ(Translation::Current(), "en") << "\"\" follows the system again";
    ::testing::internal::CaptureStderr();
    Translation::Follow("klingon");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("stored language \"klingon\" is not one"),
              std::string::npos);
    EXPECT_EQ(Translation::Current(), "en") << "an odd stored name follows the system";
    // A language given to Start holds against later preferences, so the Follow after it leaves
    // Russian in place.
    Translation::Start("ru");
    Translation::Follow("de");
    EXPECT_EQ(Translation::Current(), "ru") << "the command line wins for the whole run";
}

} // namespace
} // namespace engine
