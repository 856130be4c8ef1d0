#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Number formatting for the player's locale (ICU; the browser build asks the browser's Intl, which gives the
/// same digits and separators) and the locale-independent form of stored dates.
/// Until SetCurrent is first called the locale is en_US, so tools and tests do not depend on the
/// environment; the game calls SetCurrent("") at start-up to follow it. Formatters are cached per locale.
/// Any thread: a lock guards the locale and its formatters; the state is the process's, not an engine's.
class Locale final {
public:
    /// Static service only.
    Locale() = delete;

    /// Switches formatting to an ICU locale name ("en_US", "de_DE"); "" takes LC_ALL, LC_NUMERIC or LANG
    /// (C/POSIX count as en_US). An unknown name falls back to en_US with a one-line warning on stderr.
    static void SetCurrent(const std::string& localeName);
    /// ICU name of the locale in use, e.g. "de_DE".
    static std::string Current();

    /// Whole number with the locale's digit grouping and no decimals: 1234567 -> "1,234,567" (en_US).
    static std::string FormatN0(int64_t value);
    /// Fixed notation without decimals or grouping, rounded half away from zero (2.5 -> "3", -2.5 -> "-3");
    /// values that round to zero show "0", never "-0".
    static std::string FormatF0(double value);
    /// Shortest text that reads back as the same float, cut to at most 7 significant digits, with the
    /// locale's decimal separator and no grouping: 1.2f -> "1.2", 1.0f/3 -> "0.3333333", 16777216.0f ->
    /// "16777220". Negative zero shows "0".
    static std::string FormatGeneral(float value);

    /// Local time to the whole second as "YYYY-MM-DDTHH:MM:SS" (fraction dropped); "" for years outside
    /// 0..9999.
    static std::string FormatStoredDate(std::chrono::system_clock::time_point time);
    /// The time a FormatStoredDate text stands for, read as local time; std::nullopt for anything malformed
    /// and for a time the system clock cannot hold.
    static std::optional<std::chrono::system_clock::time_point> ParseStoredDate(std::string_view text);
};

} // namespace engine
