// The interstitial caps on a clock the test sets: one a minute and five in 24 hours per network,
// the window measured from the last counted one, and damaged records handled sanely.

#include "tests/game/GameTestFixture.hpp"

#include "engine/store/RecordXml.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/DataSaver.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <chrono>
#include <climits>
#include <optional>
#include <string>

namespace game::test {
namespace {

using sdk::test::StandInAds;

// The fixture and the tables below count in whole seconds, so a day is 86400 and a case can sit
// one second to either side of a limit.
constexpr long long Minute = 60;
constexpr long long Hour = 3600;
constexpr long long Day = 24 * Hour;

// Runs the cap checks of a GameManager against the record kept through DataSaver, with the clock
// moved by hand. A test either stores a record it made up or lets the first check create one, then
// moves the clock and asks again.
class InterstitialCapTest : public GameTestFixture {
protected:
    // DataSaver has to be in the scene as well, since Store and Stored go through its Instance().
    // The scene owns the manager; `gm` only points to it.
    void SetUp() override {
        OpenScene([this](engine::Scene& s) {
            gm = &AddDormantGameManager(s);
            s.CreateObject("DataSaver").AddComponent<DataSaver>();
        });
    }
    static std::chrono::system_clock::time_point At(long long seconds) {
        return StandInAds::Noon() + std::chrono::seconds(seconds);
    }
    // The text form the record holds: Date(0) is "2026-06-15T12:00:00" and Date(-2 * Day) is
    // "2026-06-13T12:00:00".
    static std::string Date(long long seconds) { return engine::Locale::FormatStoredDate(At(seconds)); }
    /// Moves the stopped clock to `seconds` after noon.
    static void ClockAt(long long seconds) { engine::Clock::StopAt(At(seconds)); }

    // Saves under the game's own key constant, while Stored reads by the literal name. The two
    // must agree, so renaming the key breaks these tests.
    void Store(const AdImpressions& record) {
        DataSaver::Instance()->SaveClass(record, GameManager::ADIMPRESSIONS);
    }
    std::optional<AdImpressions> Stored() {
        return DataSaver::Instance()->LoadClass<AdImpressions>("AdImpressions");
    }
    /// A record whose one network has `date` and `count`; the other was last counted long ago.
    static AdImpressions OneNetwork(bool google, std::optional<std::string> date, int32_t count) {
        AdImpressions r;
        // Two days is past both the minute and the 24-hour window, so the network not under test
        // is free and a block can only come from the one that is.
        r.GoogleInterstitalDate = r.VideoInterstiitalDate = Date(-2 * Day);
        (google ? r.GoogleInterstitalDate : r.VideoInterstiitalDate) = std::move(date);
        (google ? r.GoogleInterstitalImpressions : r.TotalVideoInterstitialImpression) = count;
        return r;
    }

    StandInAds networks;
    GameManager* gm = nullptr;
};

// With no record stored, the first check allows the advertisement and writes a record dated now
// with a count of 0. That date then works like a shown advertisement for both networks: 59 seconds
// later both are blocked, and at exactly 60 they are free.
TEST_F(InterstitialCapTest, TheFirstTestCreatesTheRecordAndASecondWithinAMinuteBlocksBoth) {
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
    const auto record = Stored();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GoogleInterstitalDate, "2026-06-15T12:00:00");
    EXPECT_EQ(record->VideoInterstiitalDate, "2026-06-15T12:00:00");
    EXPECT_EQ(record->GoogleInterstitalImpressions, 0);
    ClockAt(59);
    EXPECT_TRUE(gm->IsInterstitialLimitReached(true)) << "nothing was shown, yet a minute must pass";
    EXPECT_TRUE(gm->IsInterstitialLimitReached(false));
    ClockAt(60);
    EXPECT_FALSE(gm->IsInterstitialLimitReached(false));
}

struct CapCase {
    const char* name;
    // An empty value leaves the date out of the record altogether, which is a different case from
    // a date that cannot be read.
    std::optional<long long> lastAt; // seconds relative to now; none: no date stored
    int32_t count;
    bool blocked;
};

class CapTableTest : public InterstitialCapTest, public ::testing::WithParamInterface<CapCase> {};

// The clock stays at noon and only the record changes. Each row runs once per network, and the
// opposite network is asked right after, so mixing up the two pairs of fields shows at once.
TEST_P(CapTableTest, EachNetworkIsJudgedByItsOwnDateAndCount) {
    const CapCase& c = GetParam();
    for (bool google : {true, false}) {
        Store(OneNetwork(google, c.lastAt ? std::optional(Date(*c.lastAt)) : std::nullopt, c.count));
        EXPECT_EQ(gm->IsInterstitialLimitReached(google), c.blocked) << (google ? "primary" : "secondary");
        EXPECT_FALSE(gm->IsInterstitialLimitReached(!google)) << "the other network is free";
    }
}

// Both limits are tested at their edges. A wait of 59 seconds blocks and 60 does not; five counted
// 86399 seconds ago still block, and at 86400 they no longer do. A date an hour ahead blocks
// because no minute has passed since it. Counts below zero act as 0, and counts above five act as
// five.
INSTANTIATE_TEST_SUITE_P(Caps, CapTableTest,
                         ::testing::Values(CapCase{"FiftyNineSecondsAgo", -59, 0, true},
                                           CapCase{"SixtySecondsAgo", -Minute, 0, false},
                                           CapCase{"CountFourAllowed", -Minute, 4, false},
                                           CapCase{"CountFiveBlocked", -Minute, 5, true},
                                           CapCase{"FiveWithinADay", -(Day - 1), 5, true},
                                           CapCase{"FiveADayAgo", -Day, 5, false},
                                           CapCase{"NoDateCountsAsNow", std::nullopt, 0, true},
                                           CapCase{"ClockSetBack", Hour, 0, true},
                                           CapCase{"NegativeCountIsNone", -Minute, -7, false},
                                           CapCase{"HugeCountIsCapped", -Minute, INT32_MAX, true},
                                           CapCase{"LowestCountIsNone", -Minute, INT32_MIN, false}),
                         [](const ::testing::TestParamInfo<CapCase>& info) {
                             // GoogleTest builds the test's name from this, so each case name must
                             // be unique within its table and hold only letters, digits or
                             // underscores.
                             return std::string(info.param.name);
                         });

// The stored date is 13:00 while the clock starts at 12:00. It is less than a day ahead, so it is
// kept as it is, and the minute runs from 13:00: blocked at 13:00:59, free at 13:01:00.
TEST_F(InterstitialCapTest, AClockSetBackBlocksUntilItHasPassedTheStoredDateByAMinute) {
    Store(OneNetwork(true, Date(Hour), 1));
    ClockAt(Hour + 59);
    EXPECT_TRUE(gm->IsInterstitialLimitReached(true));
    ClockAt(Hour + 60);
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
}

struct CountCase {
    const char* name;
    long long lastAt;
    int32_t count;
    int32_t countAfter;
    // False where the cap was already reached: the old date must then stay, or every further call
    // would push the end of the 24 hours back.
    bool redated;
};

class CountTableTest : public InterstitialCapTest, public ::testing::WithParamInterface<CountCase> {};

// Counting looks at the old date first. Within a day it adds one, up to five; from a full day on
// it starts again at 1, because the impression being counted is the first of the new window.
TEST_P(CountTableTest, CountingRaisesOrRestartsTheCountAndDatesItNow) {
    const CountCase& c = GetParam();
    for (bool google : {true, false}) {
        Store(OneNetwork(google, Date(c.lastAt), c.count));
        gm->CountInterstitialImpression(google);
        const auto r = Stored();
        ASSERT_TRUE(r);
        EXPECT_EQ(google ? r->GoogleInterstitalImpressions : r->TotalVideoInterstitialImpression,
                  c.countAfter);
        EXPECT_EQ(google ? r->GoogleInterstitalDate : r->VideoInterstiitalDate,
                  c.redated ? Date(0) : Date(c.lastAt));
        EXPECT_EQ(google ? r->VideoInterstiitalDate : r->GoogleInterstitalDate, Date(-2 * Day))
            << "other untouched";
    }
}

// At -Day the five are forgotten and the result is 1; one second less and they stand. A count of
// -7 is taken as 0 and becomes 1. INT32_MAX is already over the cap, so nothing is added to it and
// the signed addition cannot overflow.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountTableTest,
    ::testing::Values(CountCase{"WithinTheDayAddsOne", -Hour, 3, 4, true},
                      CountCase{"FourBecomesFive", -Hour, 4, 5, true},
                      CountCase{"FiveStaysAndKeepsItsDate", -Hour, 5, 5, false},
                      CountCase{"ADayLaterRestartsAtOne", -Day, 5, 1, true},
                      CountCase{"ADayLessASecondDoesNot", -(Day - 1), 5, 5, false},
                      CountCase{"NegativeCountsAsNone", -Hour, -7, 1, true},
                      CountCase{"HugeNeverOverflows", -Hour, INT32_MAX, INT32_MAX, false}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(InterstitialCapTest, FiveCountedInARowBlockUntilADayAfterTheFifthWhenTheCountRestarts) {
    // This check has to come first, because counting without a record stores nothing.
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true)); // creates the record
    for (int i = 1; i <= 5; ++i) {
        // Ten minutes between advertisements keep the one-minute rule out of the way, so from here
        // on only the count can block.
        ClockAt(i * 10 * Minute);
        ASSERT_FALSE(gm->IsInterstitialLimitReached(true)) << i;
        gm->CountInterstitialImpression(true);
    }
    ClockAt(6 * 10 * Minute);
    EXPECT_TRUE(gm->IsInterstitialLimitReached(true));
    EXPECT_FALSE(gm->IsInterstitialLimitReached(false)) << "the secondary network has its own count";
    // The fifth was counted at 50 minutes, or 3000 seconds, so the block ends at 3000 + 86400 =
    // 89400. A window measured from the first, at 600 seconds, would have ended at 87000, and this
    // check at 89399 rules that out.
    ClockAt(50 * Minute + Day - 1);
    EXPECT_TRUE(gm->IsInterstitialLimitReached(true));
    ClockAt(50 * Minute + Day);
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
    gm->CountInterstitialImpression(true);
    EXPECT_EQ(Stored()->GoogleInterstitalImpressions, 1);
}

// Some of these texts are no stored date at all, one has a month 13, and the year 9999 is well
// formed but too far ahead. The count of 2 is below the cap, so only the date can block.
TEST_F(InterstitialCapTest, ADamagedDateCountsAsNowIsStoredAsNowAndTheNetworkWaitsOneMinute) {
    for (const char* damaged : {"yesterday", "15.06.2026 11:00:00", "6/15/26, 11:00:00 AM",
                                "9999-12-31T23:59:59", "2026-13-01T00:00:00", ""}) {
        // The round before left the clock a minute on, so it goes back to noon first.
        ClockAt(0);
        Store(OneNetwork(false, std::string(damaged), 2));
        EXPECT_TRUE(gm->IsInterstitialLimitReached(false)) << damaged;
        // The check itself writes the replacement date. If it only assumed "now" without storing
        // it, each later check would assume it afresh and the minute would never run out.
        EXPECT_EQ(Stored()->VideoInterstiitalDate, Date(0)) << damaged;
        ClockAt(Minute);
        EXPECT_FALSE(gm->IsInterstitialLimitReached(false)) << damaged << ": not blocked for ever";
    }
}

struct FutureCase {
    const char* name;
    long long storedAt; // seconds after now
    bool readAsNow;     // taken as now and stored as now; otherwise kept and waited for
};

class FutureDateTest : public InterstitialCapTest, public ::testing::WithParamInterface<FutureCase> {};

// A date up to and including one day ahead is kept and waited for; from 86401 seconds ahead it is
// replaced by now. Both block at first. A minute later the replaced date is 60 seconds old and the
// network is free, while a kept one still lies ahead. The count of 2 survives either way.
TEST_P(FutureDateTest, ADateMoreThanADayAheadIsTakenAsNowAndStoredAgain) {
    const FutureCase& c = GetParam();
    for (bool google : {true, false}) {
        ClockAt(0);
        Store(OneNetwork(google, Date(c.storedAt), 2));
        EXPECT_TRUE(gm->IsInterstitialLimitReached(google)) << (google ? "primary" : "secondary");
        const auto stored = Stored();
        EXPECT_EQ(google ? stored->GoogleInterstitalDate : stored->VideoInterstiitalDate,
                  c.readAsNow ? Date(0) : Date(c.storedAt));
        EXPECT_EQ(google ? stored->GoogleInterstitalImpressions : stored->TotalVideoInterstitialImpression,
                  2);
        ClockAt(Minute);
        EXPECT_EQ(gm->IsInterstitialLimitReached(google), !c.readAsNow)
            << "a minute later, " << (google ? "primary" : "secondary");
    }
}

INSTANTIATE_TEST_SUITE_P(Dates, FutureDateTest,
                         ::testing::Values(FutureCase{"ThreeYearsAhead", 3 * 365 * Day, true},
                                           FutureCase{"TwoDaysAhead", 2 * Day, true},
                                           FutureCase{"ADayAndASecondAhead", Day + 1, true},
                                           FutureCase{"ExactlyADayAhead", Day, false},
                                           FutureCase{"AnHourAhead", Hour, false}),
                         [](const ::testing::TestParamInfo<FutureCase>& info) {
                             return std::string(info.param.name);
                         });

// The unreadable date is taken as now, which is inside the 24 hours, so the count goes from 2 to 3
// instead of restarting at 1.
TEST_F(InterstitialCapTest, CountingOverADamagedDateDatesItNow) {
    Store(OneNetwork(true, std::string("garbage"), 2));
    gm->CountInterstitialImpression(true);
    EXPECT_EQ(Stored()->GoogleInterstitalDate, Date(0));
    EXPECT_EQ(Stored()->GoogleInterstitalImpressions, 3);
}

// The check at 30 seconds matters for the last one. Were the date unreadable under en_US, that
// check would store 12:00:30 in its place, and at 60 seconds only half a minute would have passed.
TEST_F(InterstitialCapTest, ADateWrittenUnderOneLocaleReadsBackUnderAnother) {
    engine::Locale::SetCurrent("de_DE");
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
    gm->CountInterstitialImpression(true);
    engine::Locale::SetCurrent("en_US");
    ClockAt(30);
    EXPECT_TRUE(gm->IsInterstitialLimitReached(true));
    ClockAt(Minute);
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
}

// The text breaks off inside a closing tag and is written straight to the preferences, past
// DataSaver. The check then behaves as if there were no record, and the broken text stays
// available under the backup key.
TEST_F(InterstitialCapTest, AnUnreadableRecordIsKeptAsideAndStartedAfresh) {
    engine.Prefs().SetString("AdImpressions", "<AdImpressions><GoogleInterstitalImpressions>4</Goo");
    EXPECT_FALSE(gm->IsInterstitialLimitReached(true));
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->GoogleInterstitalDate, Date(0));
    EXPECT_FALSE(engine.Prefs().GetString(DataSaver::BackupKey("AdImpressions")).empty());
}

// Only the limit check creates a record; counting works on one that is already there.
TEST_F(InterstitialCapTest, CountingWithoutARecordStoresNothing) {
    gm->CountInterstitialImpression(true);
    EXPECT_FALSE(engine.Prefs().HasKey("AdImpressions"));
}

} // namespace
} // namespace game::test
