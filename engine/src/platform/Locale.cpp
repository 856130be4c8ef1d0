#include "engine/platform/Locale.hpp"

#include "platform/PlatformState.hpp"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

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

namespace engine {
namespace {

namespace number = icu::number;

constexpr const char* FallbackLocale = "en_US";

// Built once per locale; ICU formatters are immutable and safe to share.
struct Formatters {
    number::LocalizedNumberFormatter n0;
    number::LocalizedNumberFormatter f0;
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
    formatters->n0 =
        base.precision(number::Precision::integer()).grouping(UNUM_GROUPING_ON_ALIGNED).locale(locale);
    formatters->f0 = base.precision(number::Precision::integer()).grouping(UNUM_GROUPING_OFF).locale(locale);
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

const number::LocalizedNumberFormatter& Pick(number::LocalizedNumberFormatter Formatters::*which) {
    const std::lock_guard lock(state.mutex);
    return CurrentFormatters().*which;
}

std::string ToUtf8(const number::FormattedNumber& formatted, UErrorCode& status) {
    const icu::UnicodeString text = formatted.toString(status);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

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
    const std::lock_guard lock(state.mutex);
    icu::Locale locale(requested.c_str());
    if (!IsKnownLanguage(locale)) {
        std::cerr << "cratefall: unknown locale \"" << requested << "\"; using " << FallbackLocale << "\n";
        locale = icu::Locale(FallbackLocale);
    }
    state.name = locale.getName();
    state.current = nullptr;
    (void)CurrentFormatters();
}

void platform::ResetLocale() {
    const std::lock_guard lock(state.mutex);
    state.name = FallbackLocale;
    state.current = nullptr;
}

std::string Locale::Current() {
    const std::lock_guard lock(state.mutex);
    return state.name;
}

std::string Locale::FormatN0(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    std::string text = ToUtf8(Pick(&Formatters::n0).formatInt(value, status), status);
    return U_SUCCESS(status) ? text : std::to_string(value);
}

std::string Locale::FormatF0(double value) {
    // Rounding here rather than in ICU gives half away from zero, and adding 0.0 turns -0 into +0
    // so that -0.4 shows "0".
    const double rounded = std::round(value) + 0.0;
    UErrorCode status = U_ZERO_ERROR;
    std::string text = ToUtf8(Pick(&Formatters::f0).formatDouble(rounded, status), status);
    return U_SUCCESS(status) ? text : std::to_string(rounded);
}

std::string Locale::FormatGeneral(float value) {
    const number::LocalizedNumberFormatter& formatter = Pick(&Formatters::general);
    UErrorCode status = U_ZERO_ERROR;
    std::string text;
    if (!std::isfinite(value)) {
        text = ToUtf8(formatter.formatDouble(value, status), status);
    } else {
        // Going through the float's own shortest digits (not the double it widens to) keeps 2.6f as 2.6.
        const std::string digits = ShortestDigits(value + 0.0f);
        text = ToUtf8(formatter.formatDecimal(
                          icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status),
                      status);
    }
    return U_SUCCESS(status) ? text : std::to_string(value);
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

} // namespace engine
