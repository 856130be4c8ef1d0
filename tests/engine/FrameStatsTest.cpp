/*
 * Feeds frame times to FrameStats and checks its counts, quantiles, longest frame and report line.
 * Add takes seconds while the report prints milliseconds, so Counted divides by 1000 to let the
 * tests state times as the report shows them.
 */
#include "engine/core/FrameStats.hpp"

#include <gtest/gtest.h>

namespace {

using engine::FrameStats;

FrameStats Counted(std::initializer_list<double> ms) {
    FrameStats stats;
    for (const double m : ms) {
        stats.Add(m / 1000.0);
    }
    return stats;
}

TEST(FrameStatsTest, ReportsNothingBeforeTheFirstFrame) {
    const FrameStats stats;
    EXPECT_EQ(stats.Report(), "frames: 0, work p50 0.00 ms, p99 0.00 ms, max 0.00 ms, over 16.7 ms: 0");
}

TEST(FrameStatsTest, MedianAndTailFollowTheFramesNotTheirOrder) {
    // 98 quick frames, one slow, one very slow: the median stays quick, p99 is the slow one.
    FrameStats stats;
    // Added first though it is the longest: sorted, frames 1 to 98 are 2 ms, the 99th is 20 ms and
    // the 100th is 40 ms, so p99 is 20.
    stats.Add(0.040);
    for (int i = 0; i < 98; ++i) {
        stats.Add(0.002);
    }
    stats.Add(0.020);
    EXPECT_EQ(stats.Frames(), 100u);
    EXPECT_NEAR(stats.Quantile(0.5), 0.002, 1e-5);
    EXPECT_NEAR(stats.Quantile(0.99), 0.020, 1e-5);
    EXPECT_DOUBLE_EQ(stats.Longest(), 0.040);
    EXPECT_EQ(stats.OverBudget(), 2u);
    EXPECT_EQ(stats.Report(), "frames: 100, work p50 2.00 ms, p99 20.00 ms, max 40.00 ms, over 16.7 ms: 2");
}

TEST(FrameStatsTest, OverBudgetMeansOverWhatTheReportNames) {
    // A 60 Hz frame of 16.67 ms and one of exactly 16.7 ms keep within the budget; 16.71 ms is
    // over.
    const struct {
        double ms;
        unsigned over;
    } cases[] = {{16.0, 0}, {16.7, 0}, {16.71, 1}, {1000.0 / 60.0, 0}, {16.9, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Counted({c.ms}).OverBudget(), c.over) << c.ms << " ms";
    }
}

TEST(FrameStatsTest, FramesLongerThanTheHistogramKeepTheirLongest) {
    const FrameStats stats = Counted({1.0, 750.0});
    EXPECT_DOUBLE_EQ(stats.Longest(), 0.750);
    EXPECT_DOUBLE_EQ(stats.Quantile(0.99), 0.750);
    EXPECT_NEAR(stats.Quantile(0.5), 0.001, 1e-5);
    EXPECT_EQ(Counted({-3.0}).Quantile(0.5), 0.0); // a clock that stepped back counts as no time
}

} // namespace
