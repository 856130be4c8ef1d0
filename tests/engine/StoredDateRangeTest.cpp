// Stored dates the system clock cannot hold are unreadable, never an overflowing time point.

#include "engine/platform/Locale.hpp"

#include <gtest/gtest.h>

namespace engine::test {
namespace {

TEST(StoredDateRangeTest, DatesBeyondTheClocksRangeDoNotParse) {
    // A signed 64-bit count of nanoseconds from 1970 reaches about 292 years either way, roughly
    // 1677 to 2262. So 1600 and 2300 fall outside it, while 2200 below fits.
    for (const char* text :
         {"9999-12-31T23:59:59", "2300-01-01T00:00:00", "0001-01-01T00:00:00", "1600-06-01T12:00:00"}) {
        EXPECT_FALSE(Locale::ParseStoredDate(text).has_value()) << text;
    }
    for (const char* text : {"2200-01-01T00:00:00", "1970-01-02T00:00:00", "2026-06-15T12:00:00"}) {
        const auto parsed = Locale::ParseStoredDate(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(Locale::FormatStoredDate(*parsed), text);
    }
}

TEST(StoredDateRangeTest, AStoredDateReadsTheSameUnderAnyLocale) {
    Locale::SetCurrent("de_DE");
    const auto time = Locale::ParseStoredDate("2026-03-04T05:06:07");
    ASSERT_TRUE(time.has_value());
    const std::string written = Locale::FormatStoredDate(*time);
    Locale::SetCurrent("ar_EG");
    EXPECT_EQ(Locale::ParseStoredDate(written), time);
    // SetCurrent is static and its choice outlasts the test, so the locale is set back before the
    // text is compared.
    Locale::SetCurrent("en_US");
    EXPECT_EQ(written, "2026-03-04T05:06:07");
}

} // namespace
} // namespace engine::test
