// The exponential the simulation and the built-in player use: the C library's own value within
// 2 ulp over the whole range, and the edges handled.

#include "engine/core/Math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine::test {
namespace {

TEST(SteadyExpTest, AgreesWithTheLibraryWithinTwoUlp) {
    for (double x = -744.0; x <= 709.0; x += 0.37) {
        const double want = std::exp(x);
        const double got = SteadyExp(x);
        const double ulp = std::nextafter(want, HUGE_VAL) - want;
        EXPECT_LE(std::abs(got - want), 2.0 * ulp) << x;
    }
    // The small arguments the player's aim settles with: one frame over three seconds.
    for (const double x : {-1.0 / 180.0, -1.0 / 432.0, -0.2 / 3.0, 1e-300, -0.5, 0.5}) {
        EXPECT_LE(std::abs(SteadyExp(x) - std::exp(x)), 2.0 * std::numeric_limits<double>::epsilon()) << x;
    }
}

TEST(SteadyExpTest, EdgesAreExactOrInfinite) {
    EXPECT_EQ(SteadyExp(0.0), 1.0);
    EXPECT_EQ(SteadyExp(-0.0), 1.0);
    EXPECT_EQ(SteadyExp(800.0), HUGE_VAL);
    EXPECT_EQ(SteadyExp(HUGE_VAL), HUGE_VAL);
    EXPECT_EQ(SteadyExp(-800.0), 0.0);
    EXPECT_EQ(SteadyExp(-HUGE_VAL), 0.0);
    EXPECT_TRUE(std::isnan(SteadyExp(std::numeric_limits<double>::quiet_NaN())));
}

} // namespace
} // namespace engine::test
