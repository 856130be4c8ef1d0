#include "engine/platform/Random.hpp"
#include "platform/MersenneTwister64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace engine {
namespace {

std::vector<double> Draws(uint64_t seed) {
    Random::Seed(seed);
    std::vector<double> draws;
    for (int i = 0; i < 64; ++i) {
        draws.push_back(Random::Range(0, 1000000));
        draws.push_back(Random::Range(-1.0f, 1.0f));
    }
    return draws;
}

TEST(Random, SameSeedGivesSameSequence) {
    const std::vector<double> first = Draws(42);
    EXPECT_EQ(Draws(42), first);
    EXPECT_NE(Draws(43), first);
}

TEST(Random, WholeNumbersStayInTheirHalfOpenRangeAndReachBothEnds) {
    constexpr int32_t min = std::numeric_limits<int32_t>::min();
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    const struct {
        int32_t low;
        int32_t high;
    } ranges[] = {{0, 1}, {0, 2}, {-5, 5}, {max - 3, max}, {min, min + 3}, {min, max}};
    Random::Seed(7);
    for (const auto& range : ranges) {
        SCOPED_TRACE(testing::Message() << "[" << range.low << ", " << range.high << ")");
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t value = Random::Range(range.low, range.high);
            ASSERT_GE(value, range.low);
            ASSERT_LT(value, range.high);
            seen.insert(value);
        }
        if (static_cast<int64_t>(range.high) - range.low <= 10) {
            EXPECT_EQ(seen.size(), static_cast<size_t>(static_cast<int64_t>(range.high) - range.low));
        }
    }
}

TEST(Random, DegenerateWholeRangeAnswersItsMinimum) {
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, -3), 5);
}

TEST(Random, FloatsStayInTheirClosedRange) {
    const struct {
        float first;
        float second;
        float low;
        float high;
    } ranges[] = {{0.0f, 1.0f, 0.0f, 1.0f},
                  {-2.5f, 2.5f, -2.5f, 2.5f},
                  {5.0f, 1.0f, 1.0f, 5.0f},
                  {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}};
    Random::Seed(11);
    for (const auto& range : ranges) {
        SCOPED_TRACE(testing::Message() << range.first << " .. " << range.second);
        double sum = 0;
        for (int i = 0; i < 2000; ++i) {
            const float value = Random::Range(range.first, range.second);
            ASSERT_GE(value, range.low);
            ASSERT_LE(value, range.high);
            sum += value;
        }
        // A draw stuck at one end would put the mean there; uniform draws put it near the middle.
        const double mean = sum / 2000;
        const double middle = (static_cast<double>(range.low) + range.high) / 2;
        EXPECT_NEAR(mean, middle, (static_cast<double>(range.high) - range.low) * 0.1);
    }
    EXPECT_EQ(Random::Range(3.0f, 3.0f), 3.0f);
}

// The generator's own output is fixed by the language standard; the mapping to ranges is ours. Together they
// make a seeded run the same on every platform and standard library, so this sequence must never change.
TEST(Random, ASeedGivesTheSameDrawsEverywhere) {
    Random::Seed(42);
    std::vector<int32_t> drops;
    for (int i = 0; i < 10; ++i) {
        drops.push_back(Random::Range(1, 100));
    }
    std::vector<float> places;
    for (int i = 0; i < 3; ++i) {
        places.push_back(Random::Range(-3.0f, 3.0f));
    }
    EXPECT_EQ(drops, (std::vector<int32_t>{75, 64, 75, 14, 90, 10, 57, 37, 28, 39}));
    EXPECT_EQ(places, (std::vector<float>{-2.92570353f, 0.142233446f, 1.11162782f}));
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// A replay starts its run from the generator's state; a text that is not one changes nothing.
TEST(RandomStateTest, ARestoredStateDrawsTheSameAndABadOneIsRefused) {
    Random::Seed(42);
    Random::Range(0, 10);
    const std::string state = Random::State();
    std::vector<int32_t> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(Random::Range(0, 1000));
    }
    ASSERT_TRUE(Random::Restore(state));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Random::Range(0, 1000), first[static_cast<size_t>(i)]) << i;
    }
    const std::string before = Random::State();
    for (const std::string& bad :
         {std::string(), std::string("1 2 3"), state + " 7", std::string("x") + state}) {
        EXPECT_FALSE(Random::Restore(bad)) << bad.substr(0, 20);
        EXPECT_EQ(Random::State(), before);
    }
}

// The generator is our own so that its state text is the same in every build; its numbers are the
// standard's, and its text the one the replays written on Linux so far hold.
TEST(RandomStateTest, TheGeneratorIsTheStandardOneWithOneStateTextEverywhere) {
    std::mt19937_64 standard(1234);
    MersenneTwister64 ours(1234);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(ours(), standard()) << i;
    }
#ifdef __GLIBCXX__
    std::ostringstream gnu;
    gnu << standard;
    EXPECT_EQ(ours.State(), gnu.str());
#endif
    // The standard's form (LLVM's library writes it): the last 312 words, oldest first. After a whole
    // batch it is the words themselves.
    MersenneTwister64 batch(99);
    for (std::size_t i = 0; i < MersenneTwister64::Words; ++i) {
        batch();
    }
    const std::string state = batch.State();
    const std::string words = state.substr(0, state.rfind(' '));
    MersenneTwister64 fromWords;
    ASSERT_TRUE(fromWords.Restore(words));
    MersenneTwister64 fromState;
    ASSERT_TRUE(fromState.Restore(state));
    for (int i = 0; i < 700; ++i) {
        const uint64_t want = batch();
        ASSERT_EQ(fromWords(), want) << i;
        ASSERT_EQ(fromState(), want) << i;
    }
    // A place past the words, a negative number, a sign, or one number too few are no state.
    const std::string nearly = state.substr(0, state.find(' '));
    for (const std::string& bad : {words + " 313", words + " -1", "+" + state,
                                   words.substr(words.find(' ') + 1), state + " 1 2", nearly}) {
        MersenneTwister64 g(5);
        EXPECT_FALSE(g.Restore(bad)) << bad.substr(0, 20) << "..." << bad.substr(bad.size() - 10);
        EXPECT_EQ(g(), MersenneTwister64(5)());
    }
}

} // namespace
} // namespace engine
