/*
 * Checks how numbers are written in different locales, how a locale is chosen from a name or from
 * the environment, and how stored dates are read and written. The current locale is shared static
 * state: a test sets it with SetCurrent and then calls the formatters, which take no locale of
 * their own. The fixture puts the suite's locale back after each test, and a guard does the same
 * for environment variables. Most number cases sit in tables in the code, while a longer table is
 * read from a file shared with the browser check and can be rewritten from ICU's answers.
 */
#include "engine/platform/Locale.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;

// Every test picks its locale; this puts back the one the rest of the suite expects.
class LocaleTest : public testing::Test {
protected:
    void TearDown() override { Locale::SetCurrent("en_US"); }
};

// Sets one environment variable for the life of the guard.
class ScopedEnvironment {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the environment changes.
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) {
            previous = old;
        }
        setenv(name, value, 1);
    }
    // A variable that was not set before is removed again, not left behind with some value. Guards
    // for the same variable may be nested: they are destroyed in reverse order, so each puts back
    // what it found.
    ~ScopedEnvironment() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Just the pointer is kept, and the destructor uses it again, so the name must outlive the
    // guard. The callers pass literals.
    const char* name;
    // Empty optional means the variable did not exist, which is different from existing with an
    // empty value.
    std::optional<std::string> previous;
};

// French groups with a narrow no-break space (U+202F).
constexpr const char* FrenchGroup = "\xE2\x80\xAF";

// The two int64_t limits are there because the smallest value has no positive counterpart in the
// type, so negating it before formatting would overflow. Spanish locale data leave four-digit
// numbers ungrouped by default, so the expected 1.234 holds FormatN0 to grouping from 1000 on
// there too.
TEST_F(LocaleTest, N0GroupsThousandsAsTheLocaleDoes) {
    const struct {
        const char* locale;
        int64_t value;
        // A std::string, unlike in the tables below, because the French rows are joined from
        // pieces at run time.
        std::string expected;
    } cases[] = {
        {"en_US", 0, "0"},
        {"en_US", 500, "500"},
        {"en_US", 1000, "1,000"},
        {"en_US", 1234567, "1,234,567"},
        {"en_US", -1234567, "-1,234,567"},
        {"en_US", std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {"en_US", std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
        {"de_DE", 1234567, "1.234.567"},
        {"de_DE", 999, "999"},
        {"es_ES", 1234, "1.234"},
        {"fr_FR", 1234567, std::string("1") + FrenchGroup + "234" + FrenchGroup + "567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.value);
        Locale::SetCurrent(c.locale);
        EXPECT_EQ(Locale::FormatN0(c.value), c.expected);
    }
}

TEST_F(LocaleTest, F0RoundsHalfAwayFromZeroWithoutGroupingOrNegativeZero) {
    const struct {
        const char* locale;
        double value;
        const char* expected;
    } cases[] = {
        {"en_US", 0.0, "0"},   {"en_US", -0.0, "0"},  {"en_US", 0.4, "0"},       {"en_US", -0.4, "0"},
        {"en_US", 0.5, "1"},   {"en_US", 1.5, "2"},   {"en_US", 2.5, "3"},       {"en_US", -2.5, "-3"},
        {"en_US", 9.99, "10"}, {"en_US", 4.49, "4"},  {"en_US", 1234.6, "1235"}, {"de_DE", 1234.6, "1235"},
        {"de_DE", -0.4, "0"},  {"de_DE", -7.6, "-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.value);
        Locale::SetCurrent(c.locale);
        EXPECT_EQ(Locale::FormatF0(c.value), c.expected);
    }
}

TEST_F(LocaleTest, GeneralIsTheShortestFloatFormUpToSevenDigits) {
    const struct {
        const char* locale;
        float value;
        const char* expected;
    } cases[] = {
        {"en_US", 1.2f, "1.2"},
        {"en_US", 2.6f, "2.6"},
        {"en_US", 1.0f, "1"},
        {"en_US", 2.7f, "2.7"},
        {"en_US", 1.0f + 0.2f + 0.2f, "1.4"}, // 1.4000001f: the eighth digit is float noise
        {"en_US", 45.5f, "45.5"},
        {"en_US", -2.5f, "-2.5"},
        {"en_US", 0.0f, "0"},
        {"en_US", -0.0f, "0"},
        {"en_US", 1.0f / 3.0f, "0.3333333"},
        {"en_US", 1234567.0f, "1234567"},
        {"en_US", 16777216.0f, "16777220"},
        {"en_US", 0.001f, "0.001"},
        {"de_DE", 1.2f, "1,2"},
        {"de_DE", 1234.5f, "1234,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " " << c.expected);
        Locale::SetCurrent(c.locale);
        EXPECT_EQ(Locale::FormatGeneral(c.value), c.expected);
    }
}

// The table the browser build is checked against (tests/web/browser-check.mjs): there the browser's own
// Intl formats the numbers, and it must say what ICU says here, or what a fifth column says where the
// browser's newer locale data is known to differ. Non-ASCII characters are written \uXXXX.
// With CRATEFALL_WRITE_NUMBER_FORMS=1 the test writes ICU's answers into the table instead.
constexpr const char* NumberFormsTable = CRATEFALL_TEST_ASSETS "/../tests/fixtures/number-forms.tsv";

// Turns UTF-8 into the table's plain ASCII form. ASCII bytes pass through unchanged, and a longer
// sequence is decoded to its code point and written as an escape. The input is expected to be
// well-formed, since lead bytes are not checked.
std::string Escaped(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the
        // ASCII test below.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i++];
            continue;
        }
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        unsigned cp = lead & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
        // The second condition stops at the end of the string, so a sequence cut short is not read
        // past its last byte.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        char escape[16];
        // Code points above 0xFFFF do not fit four digits and take the eight-digit \U form: ten
        // characters and the terminator, within the 16 bytes of the buffer.
        std::snprintf(escape, sizeof escape, cp > 0xFFFF ? "\\U%08X" : "\\u%04X", cp);
        out += escape;
        i += length;
    }
    return out;
}

// Reads the text as the type the formatter takes. Large integers would lose digits if they went
// through a double, and the general form depends on the value being a float. A form other than N0
// or F0 is treated as general.
std::string FormattedAsTableSays(const std::string& form, const std::string& value) {
    if (form == "N0") {
        return Locale::FormatN0(std::strtoll(value.c_str(), nullptr, 10));
    }
    if (form == "F0") {
        return Locale::FormatF0(std::strtod(value.c_str(), nullptr));
    }
    return Locale::FormatGeneral(std::strtof(value.c_str(), nullptr));
}

TEST_F(LocaleTest, TheBrowsersTableOfNumbersIsWhatICUSays) {
    std::ifstream in(NumberFormsTable);
    ASSERT_TRUE(in) << NumberFormsTable;
    // Keeps the whole file in order, comments and blank lines included, so that it can be written
    // back with nothing but the ICU column changed.
    std::vector<std::string> lines;
    std::string line;
    int rows = 0;
    bool changed = false;
    testing::internal::CaptureStderr(); // the table's unknown locales say so
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        // Comments, blank lines and rows with fewer than three fields are carried over as they are
        // and do not count as checked rows.
        if (line.empty() || line[0] == '#' || fields.size() < 3) {
            lines.push_back(line);
            continue;
        }
        ++rows;
        Locale::SetCurrent(fields[0]);
        const std::string icu = Escaped(FormattedAsTableSays(fields[1], fields[2]));
        const std::string written = fields.size() > 3 ? fields[3] : "";
        // In writing mode a difference is not a failure, since the file is about to receive ICU's
        // answer.
        EXPECT_TRUE(written == icu || std::getenv("CRATEFALL_WRITE_NUMBER_FORMS") != nullptr)
            << fields[0] << " " << fields[1] << " " << fields[2] << ": ICU says \"" << icu
            << "\", the table \"" << written << "\"";
        changed = changed || written != icu;
        // The fourth field is replaced by ICU's answer, while the fifth, the browser's known
        // difference, is carried over. Fields after that are not kept.
        lines.push_back(fields[0] + "\t" + fields[1] + "\t" + fields[2] + "\t" + icu +
                        (fields.size() > 4 ? "\t" + fields[4] : ""));
    }
    (void)testing::internal::GetCapturedStderr();
    // Guards against a table that is nearly empty and would pass with hardly anything compared.
    EXPECT_GT(rows, 100);
    if (changed && std::getenv("CRATEFALL_WRITE_NUMBER_FORMS") != nullptr) {
        // Input and output are the same file, so reading ends before it is truncated. All its
        // lines are already in memory.
        in.close();
        std::ofstream out(NumberFormsTable, std::ios::trunc);
        for (const std::string& kept : lines) {
            out << kept << "\n";
        }
    }
}

TEST_F(LocaleTest, SwitchingBackAndForthUsesTheRightFormatters) {
    Locale::SetCurrent("de_DE");
    EXPECT_EQ(Locale::Current(), "de_DE");
    EXPECT_EQ(Locale::FormatN0(1000), "1.000");
    Locale::SetCurrent("en_US");
    EXPECT_EQ(Locale::Current(), "en_US");
    EXPECT_EQ(Locale::FormatN0(1000), "1,000");
    // Returning to a locale used earlier would expose a formatter still left over from the one in
    // between.
    Locale::SetCurrent("de_DE");
    EXPECT_EQ(Locale::FormatGeneral(2.5f), "2,5");
}

TEST_F(LocaleTest, UnknownNameFallsBackToEnglishWithOneWarning) {
    // Starting from German makes the fallback visible: if the unknown name were just ignored,
    // Current() would still be de_DE.
    Locale::SetCurrent("de_DE");
    testing::internal::CaptureStderr();
    Locale::SetCurrent("xx_YY");
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Locale::Current(), "en_US");
    EXPECT_EQ(Locale::FormatN0(1234567), "1,234,567");
    EXPECT_NE(warning.find("xx_YY"), std::string::npos) << warning;
    // The first line break is also the last character, so the warning is exactly one line.
    EXPECT_EQ(warning.find('\n'), warning.size() - 1) << warning;
}

// The language part decides. de_XX is accepted although its region is made up, while _US has a
// region but no language and is refused.
TEST_F(LocaleTest, ALocaleIsTakenWhenICUKnowsItsLanguage) {
    const struct {
        const char* name;
        bool known;
    } cases[] = {{"en_US", true},    {"de_DE", true},      {"fr", true},         {"pt_BR", true},
                 {"de_XX", true},    {"sr_Latn_RS", true}, {"zh_Hant_TW", true}, {"xx_YY", false},
                 {"klingon", false}, {"_US", false},       {"qq", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the capture starts, so the captured text belongs to the name under test
        // alone.
        Locale::SetCurrent("de_DE");
        testing::internal::CaptureStderr();
        Locale::SetCurrent(c.name);
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warning.empty(), c.known) << warning;
        if (!c.known) {
            EXPECT_EQ(Locale::Current(), "en_US");
        }
    }
}

TEST_F(LocaleTest, EmptyNameFollowsTheEnvironment) {
    // These two guards keep the machine's own settings out of the loop, where LANG is meant to
    // decide.
    const ScopedEnvironment lcAll("LC_ALL", "");
    const ScopedEnvironment lcNumeric("LC_NUMERIC", "");
    const struct {
        const char* lang;
        const char* expected;
    } cases[] = {{"de_DE.UTF-8", "de_DE"}, {"fr_FR@euro", "fr_FR"}, {"C.UTF-8", "en_US"}, {"POSIX", "en_US"}};
    // The encoding after the dot and the modifier after the @ are dropped, and the C and POSIX
    // locales, which name no language, lead to English.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        const ScopedEnvironment lang("LANG", c.lang);
        Locale::SetCurrent("");
        EXPECT_EQ(Locale::Current(), c.expected);
    }
    const ScopedEnvironment lang("LANG", "en_US.UTF-8");
    // LC_NUMERIC outranks LANG, so German wins over the English set on the line above.
    const ScopedEnvironment numeric("LC_NUMERIC", "de_DE.UTF-8");
    Locale::SetCurrent("");
    EXPECT_EQ(Locale::Current(), "de_DE");
}

TEST_F(LocaleTest, StoredDatesRoundTripAndIgnoreTheLocale) {
    // The samples cover a leap day, the last second of a year, a time before 1970, which counts as
    // negative from the usual epoch, and one in 2038 close to the limit of 32-bit seconds.
    const char* texts[] = {"2024-03-05T14:07:09", "2024-02-29T00:00:00", "1999-12-31T23:59:59",
                           "1969-12-31T23:59:59", "2038-01-19T12:00:00"};
    for (const char* locale : {"en_US", "de_DE"}) {
        Locale::SetCurrent(locale);
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << locale << " " << text);
            const auto time = Locale::ParseStoredDate(text);
            ASSERT_TRUE(time.has_value());
            EXPECT_EQ(Locale::FormatStoredDate(*time), text);
        }
    }
}

TEST_F(LocaleTest, StoredDateDropsFractionsAndCountsRealSeconds) {
    const auto base = Locale::ParseStoredDate("2024-03-05T14:07:09");
    ASSERT_TRUE(base.has_value());
    // The fraction is cut and not rounded: 999 ms more still reads as second 09.
    EXPECT_EQ(Locale::FormatStoredDate(*base + 999ms), "2024-03-05T14:07:09");
    EXPECT_EQ(Locale::ParseStoredDate("2024-03-05T14:07:10"), *base + 1s);
    EXPECT_EQ(Locale::ParseStoredDate("2024-03-05T14:08:09"), *base + 1min);
}

// Several texts are padded to the full 19 characters, such as the one ending in "9 ", so checking
// the length alone would not refuse them. The signs in "+024" and "+9" are there because common
// number parsers accept them. The remaining dates have the right shape but name a day or time that
// does not exist, such as 29 February 2023.
TEST_F(LocaleTest, MalformedStoredDatesAreRejected) {
    const char* texts[] = {
        "",
        "2024-03-05",
        "2024-03-05 14:07:09",
        "2024-03-05T14:07:09Z",
        "2024-03-05T14:07:9 ",
        "2024-3-05T14:07:09 ",
        "+024-03-05T14:07:09",
        "2024-03-05T14:07:+9",
        "2024-13-05T14:07:09",
        "2024-00-05T14:07:09",
        "2024-02-30T10:00:00",
        "2023-02-29T10:00:00",
        "2024-04-31T10:00:00",
        "2024-03-00T10:00:00",
        "2024-03-05T24:00:00",
        "2024-03-05T14:60:00",
        "2024-03-05T14:07:60",
        "05/03/2024 14:07:09",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Locale::ParseStoredDate(text).has_value());
    }
}

} // namespace
} // namespace engine
