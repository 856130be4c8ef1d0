#pragma once
// The language the player reads: which one, and the translation of each English text into it.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Static service; the language is the process's, not an engine's (an engine that ends puts it back
/// to English). Until Use is first called every text reads as its English. Any thread: a lock guards it.
class Translation final {
public:
    /// Static service only.
    Translation() = delete;

    /// The languages the game speaks, English first: en de fr es it pt_BR nl pl ru.
    static const std::vector<std::string>& Languages();
    /// A language's own name for itself, as a list of languages shows it whatever the current one:
    /// "Deutsch", "Русский", "Português (Brasil)"; "" for a name not in Languages().
    static std::string NativeName(std::string_view language);
    /// One of Languages() for a locale or language name ("de_AT.UTF-8" -> "de", "pt-BR" -> "pt_BR",
    /// "pt" -> "pt_BR", "en_GB" -> "en"); std::nullopt for a language the game does not speak.
    static std::optional<std::string> Match(std::string_view name);
    /// The language the system asks for: the first spoken one of LANGUAGE's list, else LC_ALL,
    /// LC_MESSAGES or LANG, as gettext reads them (LANGUAGE counts only when the locale is not C).
    /// English when none of them names a language the game speaks.
    static std::string FromEnvironment();
    /// The language to use: the command line's when it names one, else the stored preference's ("" means
    /// follow the system), else the system's. A name the game does not speak is passed over.
    static std::string Choose(std::string_view commandLine, std::string_view preference);

    /// Starts following the player's choice (the game calls it once at start-up): `commandLine` names a
    /// language that wins over the stored preference for the whole run, or is "". Until then Follow
    /// does nothing, so tools and tests read English whatever the environment says.
    static void Start(std::string commandLine);
    /// Once started: switches to Choose(the command line's, `preference`) unless that is in use already.
    static void Follow(std::string_view preference);

    /// Switches to `language` (one of Languages()), reading its catalog from Folder(). A catalog that is
    /// missing or damaged leaves the texts in English, says so in one line on stderr and answers false.
    static bool Use(const std::string& language);
    /// The language in use: one of Languages().
    static std::string Current();
    /// Counts every switch of language, so a screen can tell that its texts are out of date.
    static uint64_t Revision();

    /// The catalogs' folder (<folder>/<language>/LC_MESSAGES/cratefall.mo): $CRATEFALL_LOCALE, else
    /// locale/ or ../share/locale beside the program, else the install folder chosen at build time, else
    /// the build folder's.
    static std::filesystem::path Folder();
    /// Overrides the folder (tests).
    static void SetFolder(std::filesystem::path folder);

    /// `english` in the current language; `english` itself where the catalog has no translation.
    static std::string Text(std::string_view english);
};

/// `english` in the player's language: the one call every shown text goes through.
std::string Tr(std::string_view english);
/// Marks a text kept in a table for translation where it is shown (the catalog's extraction finds it);
/// it answers the text unchanged.
constexpr const char* TrLater(const char* english) {
    return english;
}
/// `pattern` with {0}, {1}... replaced by `values` in order, so a translation can move them about.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values);

} // namespace engine
