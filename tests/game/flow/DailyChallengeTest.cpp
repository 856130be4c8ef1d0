// The daily challenge: the same run for every player on a day, its gold paid once that day.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Clock.hpp"
#include "engine/input/Input.hpp"
#include "game/flow/DailyChallenge.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ObjectSpawner.hpp"

#include <chrono>
#include <vector>

namespace game::test {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

class DailyChallengeTest : public GameTestFixture {
protected:
    // The stopped clock is shared by the whole process, so it is set running again here, even
    // after a failed test, before another test can read it.
    ~DailyChallengeTest() override { engine::Clock::Run(); }
    static void Day(std::chrono::year_month_day day, std::chrono::hours hour = 12h) {
        engine::Clock::StopAt(sys_days{day} + hour);
    }
    // Starts the daily run from the menu and notes where its first three drops fall.
    std::vector<float> FirstDropsOfTheDailyRun() {
        engine.GetInput().ClickControl(*FindInScene("DailyButton"));
        std::vector<float> xs;
        size_t falling = 0;
        // Gives up after 1200 frames, 20 seconds at 60 frames a second, and then returns fewer
        // than three positions.
        for (int i = 0; i < 60 * 20 && xs.size() < 3; ++i) {
            StepFrames(1);
            const ObjectSpawner* spawner = ObjectSpawner::Instance.Get();
            // While the level is still loading there may be no spawner, which counts as nothing
            // falling.
            const size_t now = spawner != nullptr ? spawner->ObjectsInScene.size() : 0;
            // A longer list means a new drop, whose x is read in the frame it is first seen.
            if (now > falling) {
                xs.push_back(spawner->ObjectsInScene.back()->GetTransform().Position().x);
            }
            // Follows the count down as well as up, so that going from 2 to 1 and back to 2
            // records the new drop.
            falling = now;
        }
        // Returns to the menu so that the daily button is there for the next call.
        GameManager::Instance()->ExitMatch();
        StepFrames(3);
        return xs;
    }
};

TEST_F(DailyChallengeTest, TheDayNamesTheSeedAndTheLevelTheSameEverywhere) {
    // One minute before midnight still belongs to the 25th.
    EXPECT_EQ(DailyChallenge::Day(sys_days{2026y / 12 / 25} + 23h + 59min), "2026-12-25");
    EXPECT_EQ(DailyChallenge::Day(sys_days{2027y / 1 / 1}), "2027-01-01");
    EXPECT_EQ(DailyChallenge::Seed("2026-12-25"), DailyChallenge::Seed("2026-12-25"));
    EXPECT_NE(DailyChallenge::Seed("2026-12-25"), DailyChallenge::Seed("2026-12-26"));
    // Pinned: a seed that changed with a build would give players of two builds different runs.
    EXPECT_EQ(DailyChallenge::Seed("2026-12-25"), 6746497514039479008ull);
    std::vector<int32_t> levels;
    for (int d = 0; d < 4; ++d) {
        levels.push_back(DailyChallenge::Level(sys_days{2026y / 12 / 25} + 24h * d, 4));
    }
    EXPECT_EQ(levels.size(), 4u);
    for (int d = 1; d < 4; ++d) {
        // If the first day has level 2, the four days give 2, 3, 0, 1.
        EXPECT_EQ(levels[static_cast<size_t>(d)], (levels[0] + d) % 4) << "the levels take turns";
    }
    // This is day -1 counted from 1970, and -1 % 4 is -1 in C++, so the level has to be wrapped
    // round to 3.
    EXPECT_EQ(DailyChallenge::Level(sys_days{1969y / 12 / 31}, 4), 3) << "before 1970 stays in range";
    // No levels at all must give 0 and not a division by zero.
    EXPECT_EQ(DailyChallenge::Level(sys_days{2026y / 12 / 25}, 0), 0);
}

TEST_F(DailyChallengeTest, ItsGoldIsPaidOnceADay) {
    StartGame();
    Day(2026y / 12 / 25, 1h);
    const int64_t before = DataSaver::LoadProgress().Gold;
    EXPECT_FALSE(DailyChallenge::DoneToday());
    EXPECT_EQ(DailyChallenge::PayToday(), DailyChallenge::Reward);
    EXPECT_TRUE(DailyChallenge::DoneToday());
    Day(2026y / 12 / 25, 23h);
    EXPECT_EQ(DailyChallenge::PayToday(), 0) << "a second daily run the same day";
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + DailyChallenge::Reward);
    // Just one hour after the last attempt, yet paid again: the calendar date decides, not 24
    // hours since the last payment.
    Day(2026y / 12 / 26, 0h);
    EXPECT_FALSE(DailyChallenge::DoneToday());
    EXPECT_EQ(DailyChallenge::PayToday(), DailyChallenge::Reward);
    EXPECT_EQ(DataSaver::LoadProgress().Gold, before + 2 * DailyChallenge::Reward);
}

TEST_F(DailyChallengeTest, EveryDailyRunOfADayMeetsTheSameDropsAndTheNextDayOthers) {
    engine.Prefs().SetInt(GameManager::FIRSTTIME, 1); // not a first start, which teaches
    StartGame();
    Day(2026y / 12 / 25);
    const std::vector<float> first = FirstDropsOfTheDailyRun();
    // Without this, two runs that met no drops would compare equal and prove nothing.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(FirstDropsOfTheDailyRun(), first);
    Day(2026y / 12 / 29); // four days on: the same level again, other drops
    EXPECT_NE(FirstDropsOfTheDailyRun(), first);
}

} // namespace
} // namespace game::test
