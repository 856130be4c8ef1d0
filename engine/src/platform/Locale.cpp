#include "engine/platform/Locale.hpp"

#include "platform/PlatformState.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>
#endif

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
namespace {

constexpr const char* FallbackLocale = "en_US";

// The three forms the game shows numbers in.
enum class Form { Grouped = 0, Whole = 1, General = 2 };

// POSIX locale names carry a codeset and modifier ("de_DE.UTF-8@euro") that ICU does not want.
std::string EnvironmentLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            const std::string_view name(value);
            return std::string(name.substr(0, name.find_first_of(".@")));
        }
    }
    return "";
}

#ifdef __EMSCRIPTEN__
// The browser formats with its own Intl.NumberFormat, which gives the same digits and separators as
// ICU does on Linux (tests/web compares the two on a table of numbers and locales), so the page
// downloads no ICU code or data. Formatters are made once per locale and form, on the JavaScript side.

// The canonical form of `name` ("de_de" -> "de_DE") into `out`, when the browser knows its language;
// else 0. Answers the bytes needed (with the terminator), so a caller with too little room asks again.
// clang-format off
EM_JS(int, cratefall_locale_known, (const char* name, char* out, int room), {
    try {
        var tag = UTF8ToString(name).split("_").join("-");
        var found = Intl.NumberFormat.supportedLocalesOf([tag], {localeMatcher: "lookup"});
        if (found.length == 0) {
            return 0;
        }
        var canonical = Intl.getCanonicalLocales(tag)[0].split("-").join("_");
        var need = lengthBytesUTF8(canonical) + 1;
        if (need <= room) {
            stringToUTF8(canonical, out, room);
        }
        return need;
    } catch (e) {
        return 0; // not a well-formed name
    }
});

// `digits` (a decimal text, exact) or else `number`, in the locale's form; as cratefall_locale_known
// answers its room. 0 when the browser could not format it.
EM_JS(int, cratefall_format_number,
      (const char* locale, int form, const char* digits, double number, char* out, int room), {
    try {
        var made = Module.cratefallNumberForms || (Module.cratefallNumberForms = {});
        var tag = UTF8ToString(locale).split("_").join("-");
        var key = tag + " " + form;
        var format = made[key];
        if (!format) {
            // ICU rounds half to even unless told otherwise; the browser must round the same way.
            var options = form == 2 ? {maximumSignificantDigits: 7, useGrouping: false}
                                    : {maximumFractionDigits: 0, useGrouping: form == 0 ? "always" : false};
            options.roundingMode = "halfEven";
            format = made[key] = new Intl.NumberFormat(tag, options);
        }
        var text = format.format(digits ? UTF8ToString(digits) : number);
        var need = lengthBytesUTF8(text) + 1;
        if (need <= room) {
            stringToUTF8(text, out, room);
        }
        return need;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// Calls `bridge(out, room)` until the answer fits; nullopt when it answers 0.
template <typename Bridge> std::optional<std::string> AskBrowser(Bridge bridge) {
    std::vector<char> out(64);
    for (;;) {
        const int need = bridge(out.data(), static_cast<int>(out.size()));
        if (need <= 0) {
            return std::nullopt;
        }
        if (static_cast<size_t>(need) <= out.size()) {
            return std::string(out.data(), static_cast<size_t>(need) - 1);
        }
        out.resize(static_cast<size_t>(need));
    }
}

struct LocaleState {
    std::mutex mutex;
    std::string name = FallbackLocale;
};

LocaleState state;

// The canonical name of `requested`, when its language is one the formatting knows.
std::optional<std::string> KnownLocale(const std::string& requested) {
    return AskBrowser(
        [&](char* out, int room) { return cratefall_locale_known(requested.c_str(), out, room); });
}

std::optional<std::string> Format(Form form, const char* digits, double number) {
    std::string locale;
    {
        const std::lock_guard lock(state.mutex);
        locale = state.name;
    }
    return AskBrowser([&](char* out, int room) {
        return cratefall_format_number(locale.c_str(), static_cast<int>(form), digits, number, out, room);
    });
}

// Formatting in the browser is made when first used.
void UseLocale(const std::string&) {}

#else
namespace number = icu::number;

// Built once per locale; ICU formatters are immutable and safe to share.
struct Formatters {
    number::LocalizedNumberFormatter grouped;
    number::LocalizedNumberFormatter whole;
    number::LocalizedNumberFormatter general;
};

struct LocaleState {
    std::mutex mutex;
    std::string name = FallbackLocale;
    // Entries are never removed, so a Formatters pointer stays valid for the whole run.
    std::map<std::string, std::unique_ptr<const Formatters>> cache;
    const Formatters* current = nullptr;
};

LocaleState state;

std::unique_ptr<const Formatters> MakeFormatters(const icu::Locale& locale) {
    const number::UnlocalizedNumberFormatter base = number::NumberFormatter::with();
    auto formatters = std::make_unique<Formatters>();
    // ON_ALIGNED groups every thousand, also where the locale's default would leave 1234 ungrouped.
    formatters->grouped =
        base.precision(number::Precision::integer()).grouping(UNUM_GROUPING_ON_ALIGNED).locale(locale);
    formatters->whole =
        base.precision(number::Precision::integer()).grouping(UNUM_GROUPING_OFF).locale(locale);
    formatters->general =
        base.precision(number::Precision::maxSignificantDigits(7)).grouping(UNUM_GROUPING_OFF).locale(locale);
    return formatters;
}

// Caller holds state.mutex.
const Formatters& CurrentFormatters() {
    if (state.current == nullptr) {
        auto& slot = state.cache[state.name];
        if (!slot) {
            slot = MakeFormatters(icu::Locale(state.name.c_str()));
        }
        state.current = slot.get();
    }
    return *state.current;
}

// A language ICU has data of its own for (not only the root's). Asks for that language's data
// alone: listing every available locale to look it up cost a megabyte and some milliseconds at
// each start.
bool IsKnownLanguage(const icu::Locale& locale) {
    const char* language = locale.getLanguage();
    if (locale.isBogus() || language == nullptr || *language == '\0') {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* bundle = ures_open(nullptr, language, &status);
    const bool own = U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
    ures_close(bundle);
    return own;
}

std::optional<std::string> KnownLocale(const std::string& requested) {
    const icu::Locale locale(requested.c_str());
    if (!IsKnownLanguage(locale)) {
        return std::nullopt;
    }
    return std::string(locale.getName());
}

// Caller holds state.mutex.
void UseLocale(const std::string&) {
    state.current = nullptr;
    (void)CurrentFormatters();
}

std::optional<std::string> Format(Form form, const char* digits, double value) {
    const number::LocalizedNumberFormatter* formatter = nullptr;
    {
        const std::lock_guard lock(state.mutex);
        const Formatters& formatters = CurrentFormatters();
        formatter = form == Form::Grouped ? &formatters.grouped
                    : form == Form::Whole ? &formatters.whole
                                          : &formatters.general;
    }
    UErrorCode status = U_ZERO_ERROR;
    const number::FormattedNumber formatted = digits != nullptr
                                                  ? formatter->formatDecimal(icu::StringPiece(digits), status)
                                                  : formatter->formatDouble(value, status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}
#endif

bool ReadDigits(std::string_view text, size_t at, size_t count, int& value) {
    const char* const first = text.data() + at;
    const char* const last = first + count;
    for (const char* c = first; c != last; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return std::from_chars(first, last, value).ec == std::errc();
}

// The fewest significant digits, in scientific form with a '.', that read back as exactly `value`
// (not every standard library has a floating-point std::to_chars). At most 9 digits tell any float.
std::string ShortestDigits(float value) {
    char digits[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*e", precision - 1, static_cast<double>(value));
        // The C library writes the decimal point of its own locale; the text below is read as invariant.
        for (char& c : digits) {
            if (c == ',') {
                c = '.';
            }
        }
        float back = 0.0f;
        const char* end = digits + std::strlen(digits);
        const auto result = fast_float::from_chars(digits, end, back);
        if (result.ec == std::errc() && back == value) {
            break;
        }
    }
    return digits;
}

int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

void Locale::SetCurrent(const std::string& localeName) {
    std::string requested = localeName.empty() ? EnvironmentLocaleName() : localeName;
    // The C locale means "no preference"; ICU would map it to en_US_POSIX, which does not group digits.
    if (requested.empty() || requested == "C" || requested == "POSIX") {
        requested = FallbackLocale;
    }
    std::optional<std::string> known = KnownLocale(requested);
    if (!known) {
        std::cerr << "cratefall: unknown locale \"" << requested << "\"; using " << FallbackLocale << "\n";
        known = FallbackLocale;
    }
    const std::lock_guard lock(state.mutex);
    state.name = *known;
    UseLocale(state.name);
}

void platform::ResetLocale() {
    const std::lock_guard lock(state.mutex);
    state.name = FallbackLocale;
#ifndef __EMSCRIPTEN__
    state.current = nullptr;
#endif
}

std::string Locale::Current() {
    const std::lock_guard lock(state.mutex);
    return state.name;
}

std::string Locale::FormatN0(int64_t value) {
    // As digits, so that a browser formats every int64 exactly (its numbers hold 53 bits).
    const std::string digits = std::to_string(value);
    return Format(Form::Grouped, digits.c_str(), 0.0).value_or(digits);
}

std::string Locale::FormatF0(double value) {
    // Rounding here rather than in the formatter gives half away from zero, and adding 0.0 turns -0
    // into +0 so that -0.4 shows "0".
    const double rounded = std::round(value) + 0.0;
    return Format(Form::Whole, nullptr, rounded).value_or(std::to_string(rounded));
}

std::string Locale::FormatGeneral(float value) {
    std::optional<std::string> text;
    if (!std::isfinite(value)) {
        text = Format(Form::General, nullptr, static_cast<double>(value));
    } else {
        // Going through the float's own shortest digits (not the double it widens to) keeps 2.6f as 2.6.
        const std::string digits = ShortestDigits(value + 0.0f);
        text = Format(Form::General, digits.c_str(), 0.0);
    }
    return text.value_or(std::to_string(value));
}

std::string Locale::FormatStoredDate(std::chrono::system_clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&whole, &local) == nullptr || local.tm_year < -1900 || local.tm_year > 9999 - 1900) {
        return "";
    }
    char text[80]; // room for any int fields, which keeps -Wformat-truncation quiet
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::optional<std::chrono::system_clock::time_point> Locale::ParseStoredDate(std::string_view text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
        !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) ||
        !ReadDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1; // let the time zone rules decide
    const std::time_t whole = std::mktime(&local);
    // mktime answers -1 both on failure and for one second before the epoch (UTC zones).
    if (whole == static_cast<std::time_t>(-1)) {
        std::tm check{};
        const std::time_t minusOne = -1;
        if (localtime_r(&minusOne, &check) == nullptr || check.tm_year != year - 1900 ||
            check.tm_mon != month - 1 || check.tm_mday != day || check.tm_hour != hour ||
            check.tm_min != minute || check.tm_sec != second) {
            return std::nullopt;
        }
    }
    // The clock's own range is narrower than the years a text can name (about 1678 to 2261 with
    // nanosecond ticks): a time outside it cannot be a time point at all.
    using Point = std::chrono::system_clock::time_point;
    constexpr auto earliest =
        std::chrono::duration_cast<std::chrono::seconds>(Point::min().time_since_epoch()).count();
    constexpr auto latest =
        std::chrono::duration_cast<std::chrono::seconds>(Point::max().time_since_epoch()).count();
    if (static_cast<long long>(whole) <= earliest || static_cast<long long>(whole) >= latest) {
        return std::nullopt;
    }
    return Point(std::chrono::seconds(whole));
}

#ifdef __EMSCRIPTEN__
// For the browser check: each line "locale<TAB>form<TAB>value" of `table` (form N0, F0 or G, the value
// as C's strtoll, strtod or strtof read it) answered by the text this build shows, one line each, "?"
// for a line it cannot read. The locale in use is put back afterwards.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cratefall_number_forms(const char* table) {
    static std::string out;
    out.clear();
    const std::string before = Locale::Current();
    std::string_view rest(table);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) {
            out += "?\n";
            continue;
        }
        const std::string form(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const std::string value(line.substr(tab2 + 1));
        Locale::SetCurrent(std::string(line.substr(0, tab1)));
        if (form == "N0") {
            out += Locale::FormatN0(std::strtoll(value.c_str(), nullptr, 10));
        } else if (form == "F0") {
            out += Locale::FormatF0(std::strtod(value.c_str(), nullptr));
        } else if (form == "G") {
            out += Locale::FormatGeneral(std::strtof(value.c_str(), nullptr));
        } else {
            out += "?";
        }
        out += "\n";
    }
    Locale::SetCurrent(before);
    return out.c_str();
}
#endif

} // namespace engine
