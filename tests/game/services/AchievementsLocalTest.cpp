/*
 * Checks what earning achievements and saving a score leave in the preferences, with no service
 * attached by the fixture. OpenLevel builds a small scene holding a score manager and an
 * achievements manager, plus a game manager when a test needs a signed-in flag. The tests then act
 * on those components directly and read the result back through StoredAchievements. One table of
 * scores and expected grants serves both the pure calculation and the path through SaveScore, so
 * the two cannot drift apart. The remaining tests cover the achievements manager's lifetime and
 * the list of identifiers.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/core/SceneManager.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/GPGSIds.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace game::test {
namespace {

// Holds the leaderboard's identifier as well, so a value stored under that key by mistake also
// shows up in StoredAchievements.
const std::vector<std::string_view> AllIds = {
    GPGSIds::achievement_this_is_too_easy,
    GPGSIds::achievement_box_collector_pro,
    GPGSIds::achievement_a_registered_box_catcher,
    GPGSIds::achievement_zero_hero,
    GPGSIds::achievement_back_to_work,
    GPGSIds::achievement_100000_club,
    GPGSIds::achievement_hall_of_fame,
    GPGSIds::leaderboard_endless,
    GPGSIds::achievement_box_catch_king,
};

class AchievementsLocalTest : public GameTestFixture {
protected:
    /// A level with a score manager and the achievements manager; a game manager only when asked
    /// for (inactive, so it never opens the main menu) with the given signed-in flag.
    void OpenLevel(std::optional<bool> signedIn = std::nullopt) {
        OpenScene([this, signedIn](engine::Scene& scene) {
            if (signedIn) {
                // Created before the other two components, so the flag is already set when they
                // come into being.
                manager = &AddDormantGameManager(scene);
                manager->SetIsSignedIn(*signedIn);
            }
            scores = &scene.CreateObject("Status").AddComponent<ScoreManager>();
            achievements = &scene.CreateObject("Achievements").AddComponent<AchievementsManager>();
        });
        StepFrames(1);
    }

    // Lists the identifiers that have a key and checks that each holds 1. The result follows the
    // order of AllIds, not the order of granting, so a test that expects several has to compare
    // without order.
    std::vector<std::string_view> StoredAchievements() {
        std::vector<std::string_view> stored;
        for (const std::string_view id : AllIds) {
            if (engine.Prefs().HasKey(id)) {
                EXPECT_EQ(engine.Prefs().GetInt(id), 1) << id;
                stored.push_back(id);
            }
        }
        return stored;
    }

    // Plain pointers to components the scenes own. They are set by OpenLevel, and manager stays
    // null when no flag was asked for.
    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    AchievementsManager* achievements = nullptr;
};

struct TierCase {
    int64_t score;
    std::vector<std::string_view> granted; // in grant order
};

// Scores sit on both sides of a limit where the table tests one: 999 earns nothing and 1000 the
// first tier, 9,999,999 earns four and 10,000,000 five. A score of 0 is a case of its own, with an
// achievement that no higher score in the table gets.
const std::vector<TierCase>& TierCases() {
    // A local static is built at the first call, so the table is ready whenever the suite's
    // registration below asks for it.
    static const std::vector<TierCase> cases = {
        {0, {GPGSIds::achievement_zero_hero}},
        {1, {}},
        {999, {}},
        {1000, {GPGSIds::achievement_this_is_too_easy}},
        {60000,
         {GPGSIds::achievement_this_is_too_easy, GPGSIds::achievement_box_collector_pro,
          GPGSIds::achievement_box_catch_king}},
        {100000,
         {GPGSIds::achievement_this_is_too_easy, GPGSIds::achievement_box_collector_pro,
          GPGSIds::achievement_box_catch_king, GPGSIds::achievement_100000_club}},
        {9'999'999,
         {GPGSIds::achievement_this_is_too_easy, GPGSIds::achievement_box_collector_pro,
          GPGSIds::achievement_box_catch_king, GPGSIds::achievement_100000_club}},
        {10'000'000,
         {GPGSIds::achievement_this_is_too_easy, GPGSIds::achievement_box_collector_pro,
          GPGSIds::achievement_box_catch_king, GPGSIds::achievement_100000_club,
          GPGSIds::achievement_hall_of_fame}},
    };
    return cases;
}

TEST(ScoreAchievements, TiersAreGrantedInOrderUpToTheFirstOneNotReached) {
    for (const TierCase& c : TierCases()) {
        // Compares vectors, so the order of the grants matters here as well as their content.
        EXPECT_EQ(ScoreManager::ScoreAchievements(c.score), c.granted) << c.score;
    }
}

// GoogleTest finds this by the argument's namespace and prints a failing case as "score 1000" in
// place of its raw bytes.
void PrintTo(const TierCase& c, std::ostream* os) {
    *os << "score " << c.score;
}

class ScoreTierTest : public AchievementsLocalTest, public ::testing::WithParamInterface<TierCase> {};

// Takes the same table through a finished game, from SetScore over SaveScore to the stored keys,
// with a game manager that says signed out.
TEST_P(ScoreTierTest, GameOverRemembersTheScoreAchievementsWhileSignedOut) {
    const TierCase& c = GetParam();
    OpenLevel(false);
    scores->SetScore(c.score);
    scores->SaveScore();
    const std::vector<std::string_view> stored = StoredAchievements();
    // Sets, because StoredAchievements has its own order: for 60000 it puts box_catch_king last as
    // the table does, but for 100000 the club comes before it.
    EXPECT_EQ(std::set<std::string_view>(stored.begin(), stored.end()),
              std::set<std::string_view>(c.granted.begin(), c.granted.end()));
}

INSTANTIATE_TEST_SUITE_P(Tiers, ScoreTierTest, ::testing::ValuesIn(TierCases()),
                         [](const ::testing::TestParamInfo<TierCase>& info) {
                             return "Score" + std::to_string(info.param.score);
                         });

class SignedInFlagTest : public AchievementsLocalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignedInFlagTest, GrantAlwaysStoresOneUnderTheIdentifier) {
    OpenLevel(GetParam());
    achievements->GrantAchievement(GPGSIds::achievement_zero_hero);
    // The second grant checks that earning the same achievement again leaves one key with the
    // value 1, not a count.
    achievements->GrantAchievement(GPGSIds::achievement_zero_hero);
    EXPECT_EQ(StoredAchievements(), std::vector<std::string_view>{GPGSIds::achievement_zero_hero});
}

TEST_P(SignedInFlagTest, UploadChangesNoStoredState) {
    OpenLevel(GetParam());
    // 12000 is above the first tier's 1000, so an upload that also granted achievements would
    // leave a key behind and fail the last check.
    engine.Prefs().SetString("HighScore", "12000");
    achievements->UpLoadScore();
    EXPECT_EQ(engine.Prefs().GetString("HighScore"), "12000");
    EXPECT_TRUE(StoredAchievements().empty());
}

INSTANTIATE_TEST_SUITE_P(SignedInAndOut, SignedInFlagTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SignedIn") : std::string("SignedOut");
                         });

TEST_F(AchievementsLocalTest, GameOverWithoutAchievementsManagerStillKeepsTheHighScore) {
    OpenLevel();
    // The object is gone after the next frame, and the ASSERT makes sure of it. SaveScore then
    // runs with Instance() null.
    engine::GameObject::Destroy(&achievements->Object());
    StepFrames(1);
    ASSERT_EQ(AchievementsManager::Instance(), nullptr);
    // A score of 0 would earn an achievement if the manager were there, so the empty list shows
    // that the grant was skipped while the high score was still written.
    scores->SetScore(0);
    scores->SaveScore();
    EXPECT_EQ(engine.Prefs().GetString("HighScore"), "0");
    EXPECT_TRUE(StoredAchievements().empty());
}

TEST_F(AchievementsLocalTest, GrantWithoutIdentifierStoresNothing) {
    OpenLevel();
    achievements->GrantAchievement("");
    EXPECT_FALSE(engine.Prefs().HasKey(""));
}

TEST_F(AchievementsLocalTest, ManagerSurvivesSceneLoads) {
    OpenLevel();
    engine.Scenes().Register("Other", [](engine::Scene&) {});
    engine.Scenes().LoadScene("Other");
    StepFrames(2);
    // The same pointer as before the load, so it is the first manager that lives on and not a new
    // one. The score manager belonged to the level and went with it.
    EXPECT_EQ(AchievementsManager::Instance(), achievements);
    EXPECT_EQ(ScoreManager::Instance(), nullptr);
}

TEST(GPGSIdentifiers, NineDistinctIdentifiersAndTheReplayListOfAchievements) {
    // A set drops duplicates, so equal sizes mean that no two identifiers are the same.
    EXPECT_EQ(std::set<std::string_view>(AllIds.begin(), AllIds.end()).size(), AllIds.size());
    for (const std::string_view id : AllIds) {
        EXPECT_FALSE(id.empty());
    }
    const std::vector<std::string_view> replay(AchievementsManager::ReplayList.begin(),
                                               AchievementsManager::ReplayList.end());
    // The order counts, since stored achievements are reported in the order of this list. The
    // leaderboard's identifier is not part of it.
    const std::vector<std::string_view> expected = {
        GPGSIds::achievement_100000_club,       GPGSIds::achievement_a_registered_box_catcher,
        GPGSIds::achievement_back_to_work,      GPGSIds::achievement_box_catch_king,
        GPGSIds::achievement_box_collector_pro, GPGSIds::achievement_hall_of_fame,
        GPGSIds::achievement_this_is_too_easy,  GPGSIds::achievement_zero_hero,
    };
    EXPECT_EQ(replay, expected);
}

} // namespace
} // namespace game::test
