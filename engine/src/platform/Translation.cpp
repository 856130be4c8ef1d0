/*
 * Chooses the language of the game's texts, loads its catalog and looks texts up in it. Start
 * records the command line's wish and calls Follow, which lets Choose weigh that wish, the stored
 * preference and the environment, and calls Use if the language changes. Use reads the catalog
 * file and swaps it into the shared state, from which Text and Tr answer. English has no catalog:
 * its texts are themselves the lookup keys, so it is also what remains when a catalog or a single
 * text is missing.
 */
#include "engine/platform/Translation.hpp"

#include "engine/platform/Assets.hpp"
#include "engine/platform/Catalog.hpp"
#include "platform/PlatformState.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace engine {
namespace {

constexpr const char* English = "en";
constexpr const char* Domain = "cratefall";

struct TranslationState {
    // Guards the fields below. It is not recursive, so a function must let go of it before calling
    // another that takes it.
    std::mutex mutex;
    std::string language = English;
    std::shared_ptr<const Catalog> catalog; // empty for English
    std::filesystem::path folder;           // empty: look it up
    uint64_t revision = 0;
    bool started = false;
    std::string commandLine; // the language the command line asked for, if any
    std::string followed; // the preference and language Follow last had: a failed catalog is not read again
};

TranslationState state;

std::string Environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

// The environment variable wins and is taken unchecked. Next come the folders near the executable,
// then the installed one, and last the build's own, which is not checked either.
std::filesystem::path FindFolder() {
    if (const std::string env = Environment("CRATEFALL_LOCALE"); !env.empty()) {
        return env;
    }
    std::error_code ec;
    if (char* base = SDL_GetBasePath()) {
        const std::filesystem::path exe(base);
        SDL_free(base);
        for (const auto& candidate : {exe / "locale", exe / ".." / "share" / "locale"}) {
            // Other programs' catalogs share the system's folder: look for one of ours.
            if (std::filesystem::is_regular_file(candidate / "de" / "LC_MESSAGES" / "cratefall.mo", ec)) {
                return candidate;
            }
        }
    }
    if (std::filesystem::is_directory(CRATEFALL_INSTALLED_LOCALE, ec)) {
        return CRATEFALL_INSTALLED_LOCALE;
    }
    return CRATEFALL_BUILD_LOCALE;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

bool Speaks(const std::string& language) {
    const auto& all = Translation::Languages();
    return std::find(all.begin(), all.end(), language) != all.end();
}

} // namespace

const std::vector<std::string>& Translation::Languages() {
    static const std::vector<std::string> languages = {"en",    "de", "fr", "es", "it",
                                                       "pt_BR", "nl", "pl", "ru"};
    return languages;
}

// The codes here must match those in Languages letter for letter; a code without a row gets an
// empty name.
std::string Translation::NativeName(std::string_view language) {
    static const std::pair<const char*, const char*> names[] = {
        {"en", "English"},    {"de", "Deutsch"},  {"fr", "Français"},
        {"es", "Español"},    {"it", "Italiano"}, {"pt_BR", "Português (Brasil)"},
        {"nl", "Nederlands"}, {"pl", "Polski"},   {"ru", "Русский"},
    };
    for (const auto& [code, name] : names) {
        if (language == code) {
            return name;
        }
    }
    return "";
}

// Reduces a locale name to a language the game speaks. pt-br.UTF-8 loses its ending, splits into
// pt and BR and matches pt_BR; de_AT@euro finds no de_AT and falls back to de; sv_SE gives
// nothing.
std::optional<std::string> Translation::Match(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    const size_t split = name.find_first_of("_-");
    const std::string language = Lower(name.substr(0, split));
    const std::string region = split == std::string_view::npos ? "" : Upper(name.substr(split + 1));
    if (language.empty() || language == "c" || language == "posix") {
        return std::nullopt;
    }
    if (!region.empty() && Speaks(language + "_" + region)) {
        return language + "_" + region;
    }
    if (Speaks(language)) {
        return language;
    }
    // Portuguese is spoken in its Brazilian form only; it reads better than English for any of it.
    if (language == "pt") {
        return std::string("pt_BR");
    }
    return std::nullopt;
}

// The first variable that is not empty decides, in the order LC_ALL, LC_MESSAGES, LANG. A C or
// POSIX locale means English even if LANGUAGE lists others; otherwise LANGUAGE, a list in order of
// preference, goes before the locale itself.
std::string Translation::FromEnvironment() {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Environment(variable);
        if (!locale.empty()) {
            break;
        }
    }
    const std::string plain = locale.substr(0, locale.find_first_of(".@"));
    if (plain.empty() || plain == "C" || plain == "POSIX") {
        return English;
    }
    const std::string languages = Environment("LANGUAGE");
    for (size_t start = 0; start <= languages.size();) {
        // The min turns a missing colon into the end of the list, so the next start lies past the
        // end and the loop stops. With sv:de, sv is tried as 0 to 2, then de as 3 to 5.
        const size_t end = std::min(languages.find(':', start), languages.size());
        if (const auto spoken = Match(std::string_view(languages).substr(start, end - start))) {
            return *spoken;
        }
        start = end + 1;
    }
    return Match(locale).value_or(English);
}

// The command line goes before the stored preference, and both before the environment. A name that
// Match turns down counts as not given.
std::string Translation::Choose(std::string_view commandLine, std::string_view preference) {
    for (const std::string_view asked : {commandLine, preference}) {
        if (const auto spoken = Match(asked)) {
            return *spoken;
        }
    }
    return FromEnvironment();
}

void Translation::Start(std::string commandLine) {
    if (!commandLine.empty() && !Match(commandLine)) {
        std::fprintf(
            stderr, "cratefall: the game's texts are not in \"%s\"; they follow the settings or the system\n",
            commandLine.c_str());
    }
    {
        const std::lock_guard lock(state.mutex);
        state.started = true;
        state.commandLine = std::move(commandLine);
    }
    // Called after the lock is released, as Follow takes the same mutex.
    Follow("");
}

// Does nothing until Start has run, so a preference that arrives earlier loads no catalog.
void Translation::Follow(std::string_view preference) {
    std::string commandLine;
    {
        const std::lock_guard lock(state.mutex);
        if (!state.started) {
            return;
        }
        commandLine = state.commandLine;
    }
    const std::string wanted = Choose(commandLine, preference);
    {
        const std::lock_guard lock(state.mutex);
        // Holds the outcome as well as the preference: a stored xx on a German system gives xx, a
        // line break and de. Asking again with both unchanged returns before the message and the
        // load.
        const std::string asked = std::string(preference) + '\n' + wanted;
        if (asked == state.followed) {
            return;
        }
        state.followed = asked;
    }
    if (!preference.empty() && !Match(preference)) {
        std::fprintf(stderr,
                     "cratefall: the stored language \"%.*s\" is not one the game speaks; using \"%s\"\n",
                     static_cast<int>(preference.size()), preference.data(), wanted.c_str());
    }
    if (wanted != Current()) {
        Use(wanted);
    }
}

// Reads and parses the catalog without holding the lock, so Text need not wait for the disk, then
// swaps language and catalog in together. On failure it switches to English and returns false; the
// revision rises either way.
bool Translation::Use(const std::string& language) {
    std::shared_ptr<const Catalog> catalog;
    bool read = true;
    if (language != English) {
        const std::filesystem::path file =
            Folder() / language / "LC_MESSAGES" / (std::string(Domain) + ".mo");
        std::string why;
        if (!Speaks(language)) {
            why = "the game does not speak it";
        } else if (const auto bytes = Assets::ReadFile(file)) {
            if (auto parsed = Catalog::Parse(*bytes, why)) {
                catalog = std::make_shared<const Catalog>(std::move(*parsed));
            }
        } else {
            why = "cannot read " + file.string();
        }
        if (!catalog) {
            std::fprintf(stderr, "cratefall: no texts in language \"%s\" (%s); showing English\n",
                         language.c_str(), why.c_str());
            read = false;
        }
    }
    const std::lock_guard lock(state.mutex);
    // Has to come before the move below, which leaves catalog empty.
    state.language = catalog ? language : English;
    state.catalog = std::move(catalog);
    ++state.revision;
    return read;
}

std::string Translation::Current() {
    const std::lock_guard lock(state.mutex);
    return state.language;
}

uint64_t Translation::Revision() {
    const std::lock_guard lock(state.mutex);
    return state.revision;
}

std::filesystem::path Translation::Folder() {
    const std::lock_guard lock(state.mutex);
    if (state.folder.empty()) {
        state.folder = FindFolder();
    }
    return state.folder;
}

// An empty path makes the next Folder call look again. The catalog in use stays until the next
// Use.
void Translation::SetFolder(std::filesystem::path folder) {
    const std::lock_guard lock(state.mutex);
    state.folder = std::move(folder);
}

std::string Translation::Text(std::string_view english) {
    std::shared_ptr<const Catalog> catalog;
    {
        const std::lock_guard lock(state.mutex);
        // The copied pointer keeps the catalog alive through the lookup, even if Use replaces it
        // meanwhile.
        catalog = state.catalog;
    }
    if (catalog) {
        if (const std::string* translated = catalog->Find(english)) {
            return *translated;
        }
    }
    return std::string(english);
}

std::string Tr(std::string_view english) {
    return Translation::Text(english);
}

// Puts values in place of {0} to {9}: {0} of {1} with 3 and 9 gives 3 of 9. A number with no
// value, or braces around anything else, stays as written, and inserted values are not searched
// for places of their own.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const size_t close = pattern.find('}', i);
        if (pattern[i] == '{' && close != std::string_view::npos && close - i == 2 && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9' && static_cast<size_t>(pattern[i + 1] - '0') < values.size()) {
            out += values.begin()[pattern[i + 1] - '0'];
            i = close;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

namespace platform {
void ResetTranslation() {
    const std::lock_guard lock(state.mutex);
    state.language = English;
    state.catalog.reset();
    state.started = false;
    state.commandLine.clear();
    state.followed.clear();
    // Raised and not set to 0, so a revision remembered from before the reset does not match
    // again.
    ++state.revision;
}
} // namespace platform

} // namespace engine
