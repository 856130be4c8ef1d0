// The mission chain: its rules, the run-end check and the payout, the chest's full-stack rule, and how
// the chain position and the gold survive damaged saves.

#include "tests/game/GameTestFixture.hpp"

#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/store/RecordXml.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/Box.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace game::test {
namespace {

// Checks the mission chain from its single rules up to whole runs and the real level. The rule
// tests call MissionsManager's static functions directly. The MissionsTest fixture builds a small
// level: EndRun sets the score, has the box run the end-of-run check, and the tests read the
// payout back from the stored record. OpenLevel must come first, and NewRun between two runs,
// since the completed flag it clears blocks a second payout. The last tests cover the built chain,
// the character roster and the layout of the notice at game over.
struct RuleCase {
    int32_t id;
    int64_t score;
    const char* name;
    // -1 means no such time: rule 4 fails with it even at a score of 100000, yet holds at 5000
    // with a score of 0.
    int64_t firstLifeGoneAt;
    bool holds;
};

class MissionRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MissionRuleTest, HoldsExactlyAtItsBoundary) {
    const RuleCase c = GetParam();
    EXPECT_EQ(MissionsManager::RuleHolds(c.id, c.score, c.name, c.firstLifeGoneAt), c.holds);
}

// Most rules get a value on each side of their limit, as rule 0 does with 999 and 1000. Names
// match as a case-sensitive part of the whole, so "Big Sleepy Bear" meets rule 2 and "sleepy" does
// not. Rule 7 is the odd one: it holds at a score of 0 and fails from 1. The ids 3, 6, 13 and -1
// must fail whatever the score and time.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionRuleTest,
    ::testing::Values(RuleCase{0, 999, "Penguin", -1, false}, RuleCase{0, 1000, "Penguin", -1, true},
                      RuleCase{1, 4999, "Sleepy", -1, false}, RuleCase{1, 5000, "Sleepy", -1, true},
                      RuleCase{2, 10000, "Sleepy", -1, true}, RuleCase{2, 9999, "Sleepy", -1, false},
                      RuleCase{2, 50000, "Penguin", -1, false}, RuleCase{2, 50000, "sleepy", -1, false},
                      RuleCase{2, 10000, "Big Sleepy Bear", -1, true},
                      RuleCase{3, 1000000, "Sleepy", 99999, false},
                      RuleCase{4, 100000, "Sleepy", 4999, false}, RuleCase{4, 0, "Sleepy", 5000, true},
                      RuleCase{4, 100000, "Sleepy", -1, false}, RuleCase{5, 20000, "Penguin", -1, true},
                      RuleCase{5, 19999, "Penguin", -1, false}, RuleCase{5, 20000, "penguin", -1, false},
                      RuleCase{6, 1000000, "Sleepy", 99999, false}, RuleCase{7, 0, "Sleepy", -1, true},
                      RuleCase{7, 1, "Sleepy", -1, false}, RuleCase{8, 0, "Sleepy", 14999, false},
                      RuleCase{8, 0, "Sleepy", 15000, true}, RuleCase{9, 0, "Robot", -1, true},
                      RuleCase{9, 999999, "robot", -1, false}, RuleCase{10, 99999, "Sleepy", -1, false},
                      RuleCase{10, 100000, "Sleepy", -1, true}, RuleCase{11, 0, "Rocket", -1, true},
                      RuleCase{11, 0, "ROCKET", -1, false}, RuleCase{12, 499999, "Sleepy", -1, false},
                      RuleCase{12, 500000, "Sleepy", -1, true}, RuleCase{13, 1000000, "Robot", 99999, false},
                      RuleCase{-1, 1000000, "Robot", 99999, false}));

// The loop runs two ids past each end of 0 to 12. Inside that range only 6, which the chest
// completes during a run, and 3, which has no rule, are left out.
TEST(MissionRules, OnlyTheChestsRuleAndIdsWithoutARuleAreNotTestedAtRunEnd) {
    for (int32_t id = -2; id <= 14; ++id) {
        const bool expected = id >= 0 && id <= 12 && id != 3 && id != 6;
        EXPECT_EQ(MissionsManager::IsTestedAtRunEnd(id), expected) << id;
    }
}

// The sum stops at the largest int64_t instead of wrapping to a negative balance. Max - 10 plus 10
// just fits, plus 11 is the first sum to be cut, and a negative reward counts as zero.
TEST(MissionRules, GoldPlusARewardNeverOverflows) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(MissionsManager::AddGold(500, 1500), 2000);
    EXPECT_EQ(MissionsManager::AddGold(Max - 10, 10), Max);
    EXPECT_EQ(MissionsManager::AddGold(Max - 10, 11), Max);
    EXPECT_EQ(MissionsManager::AddGold(Max, Max), Max);
    EXPECT_EQ(MissionsManager::AddGold(700, -300), 700) << "a negative reward takes nothing away";
}

TEST(MissionRules, TheMenuSaysTheRewardItPaidWithGroupedDigits) {
    // The grouping follows the current locale, so it is set here rather than taken from whatever
    // ran before.
    engine::Locale::SetCurrent("en_US");
    EXPECT_EQ(MissionsManager::MenuRewardMessage(1500), "you have earned 1,500 gold");
}

TEST(MissionRules, TheMessageWritesTheRewardInPlainDigits) {
    EXPECT_EQ(MissionsManager::RewardMessage(1500),
              "Congratulations you have earned 1500 gold on completing mission");
}

// Runs missions on a hand-built level. The pointers are null until OpenLevel fills them, and they
// point at objects the scene owns, so they must not be used once that scene is gone.
class MissionsTest : public GameTestFixture {
protected:
    // One mission of the chain: the rule that completes it and the gold it pays. The same id may
    // stand in a chain twice.
    struct Line {
        int32_t id;
        int64_t gold;
    };
    /// A level with a chain of `chain`, the score display, a character named `name`, a game-over panel
    /// and one box to run the end-of-run check on.
    void OpenLevel(std::vector<Line> chain, const std::string& name = "Sleepy") {
        OpenScene([this, chain, name](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);
            scores = &AddScoreDisplay(scene);
            engine::GameObject& holder = scene.CreateObject("Missions");
            missions = &holder.AddComponent<MissionsManager>();
            for (const Line& line : chain) {
                // The order of this list is the order of the chain, and CurrentMission is an index
                // into it.
                missions->missions.emplace_back(
                    &holder.CreateChild("Mission").AddComponent<Mission>("do it", line.id, line.gold));
            }
            character = &AddCharacter(scene, {.name = "Character " + name});
            // The name rules go by this field, not by the object's name:
            // NameMissionsNeedTheRightCharacter changes only this and the mission completes.
            character->characterName = name;
            engine::GameObject& p = scene.CreateObject("GameOver");
            panel = &p.AddComponent<GameOverPanel>();
            engine::GameObject& notice = p.CreateChild("MissionCompletePanel");
            // Starts hidden, so that NoticeShown can only become true through a payout.
            notice.SetActive(false);
            panel->MissionCompletePanel = &notice;
            panel->MissionCompleteText = &p.CreateChild("Text").AddComponent<engine::Label>();
            box = &scene.CreateObject("Box").AddComponent<Box>();
        });
        StepFrames(1);
    }
    // Ends a run without playing it. The score and the life time have to be in place before the
    // check, which judges the run by them.
    void EndRun(int64_t score, int64_t firstLifeGoneAt = -1) {
        scores->SetScore(score);
        character->SetFirstLifeGoneAt(firstLifeGoneAt);
        box->CheckMissionComplete();
    }
    /// A new run, as the game manager starts one.
    void NewRun() {
        // Left set, this flag would keep the next run from completing its mission, as the
        // continued run below shows.
        manager->IsMissionCompleted = false;
        panel->MissionCompletePanel->SetActive(false);
        panel->MissionCompleteText->text.clear();
    }
    // Loads the record anew at each call, so the tests compare what was really stored and not what
    // the manager holds in memory.
    SavedData Saved() { return DataSaver::LoadProgress(); }
    bool NoticeShown() { return panel->MissionCompletePanel->ActiveSelf(); }

    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    MissionsManager* missions = nullptr;
    CharacterController* character = nullptr;
    GameOverPanel* panel = nullptr;
    Box* box = nullptr;
};

// A new record holds 500 gold, and the sums in the later tests start from it. At position 0
// nothing lies behind, so there is no previous mission.
TEST_F(MissionsTest, AFreshStartStoresANewRecordAndStartsTheChainAtZero) {
    OpenLevel({{0, 100}});
    EXPECT_TRUE(engine.Prefs().HasKey("SavedData"));
    EXPECT_EQ(missions->CurrentMission, 0);
    EXPECT_EQ(Saved().Gold, 500);
    EXPECT_EQ(missions->PreviousMission(), nullptr);
    ASSERT_NE(missions->GetCurrentMission(), nullptr);
    EXPECT_EQ(missions->GetCurrentMission()->Reward(), 100);
}

TEST_F(MissionsTest, ARunThatEndsAt999PaysNothingAndOneAt1000PaysAndTellsOnce) {
    OpenLevel({{0, 1500}, {1, 200}});
    EndRun(999);
    EXPECT_EQ(missions->CurrentMission, 0);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(Saved().Gold, 500);

    NewRun();
    // 1000 is the first score that meets rule 0, so the gold goes from 500 to 500 + 1500 = 2000.
    EndRun(1000);
    EXPECT_TRUE(manager->IsMissionCompleted);
    EXPECT_EQ(missions->CurrentMission, 1);
    EXPECT_EQ(Saved().CurrentMission, 1);
    EXPECT_EQ(Saved().Gold, 2000);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(panel->MissionCompleteText->text,
              "Congratulations you have earned 1500 gold on completing mission");
    // The position has already moved on to 1, so the mission just paid is now the previous one.
    EXPECT_EQ(missions->PreviousMission()->Reward(), 1500);
}

// 6000 meets both rule 0 (1000) and rule 1 (5000), yet each run moves the chain by one: 500 + 100
// = 600, then 600 + 200 = 800.
TEST_F(MissionsTest, OneMissionPerRunEvenWhenTheScoreMeetsTheNextOne) {
    OpenLevel({{0, 100}, {1, 200}});
    EndRun(6000);
    EXPECT_EQ(missions->CurrentMission, 1);
    EXPECT_EQ(Saved().Gold, 600);
    NewRun();
    EndRun(6000);
    EXPECT_EQ(missions->CurrentMission, 2);
    EXPECT_EQ(Saved().Gold, 800);
}

TEST_F(MissionsTest, AContinuedRunThatEndsAgainPaysTheMissionOnlyOnce) {
    OpenLevel({{0, 300}, {1, 200}});
    EndRun(1200);
    EXPECT_EQ(Saved().Gold, 800);
    // A rewarded continue: the flag stays set, the run goes on and ends again.
    panel->MissionCompletePanel->SetActive(false);
    // NewRun is left out on purpose. 7000 would meet rule 1, so only the flag still set from the
    // first ending holds the second mission back.
    EndRun(7000);
    EXPECT_EQ(Saved().Gold, 800) << "paid once";
    EXPECT_FALSE(NoticeShown()) << "announced once";
    EXPECT_EQ(missions->CurrentMission, 1) << "and the flag still blocks the next mission";
}

TEST_F(MissionsTest, TheChestsMissionIsOwedFromItsDepositAndPaidOnceAtTheRunsEndOrByTheMenu) {
    // Two chest missions in a row let the test pay one at the run's end and the other by the menu.
    // The last, rule 7, needs a score of 0, so the runs ending at 12345 and 10 cannot complete it.
    OpenLevel({{6, 400}, {6, 500}, {7, 50}});
    manager->IsMissionCompleted = true; // as the third full-stack deposit leaves it
    missions->CompleteCurrentMission();
    EXPECT_EQ(Saved().Gold, 500) << "nothing paid during the run";
    EXPECT_EQ(Saved().OwedGold, 400) << "but owed in the record at once";
    // The flag is still set from the deposit, so this ending pays the debt, 500 + 400 = 900, and
    // clears it from the record.
    EndRun(12345);
    EXPECT_EQ(Saved().Gold, 900);
    EXPECT_FALSE(Saved().OwedGold.has_value());
    EXPECT_TRUE(NoticeShown());

    // The next run completes the chest's mission and is left through the menu: the reward stays owed
    // through a later run that completes nothing, and the menu pays it.
    NewRun();
    manager->IsMissionCompleted = true;
    missions->CompleteCurrentMission();
    EXPECT_EQ(missions->CurrentMission, 2);
    NewRun();
    // This run's flag is clear, so its ending neither pays nor drops the 500 still owed.
    EndRun(10);
    EXPECT_EQ(Saved().Gold, 900);
    EXPECT_FALSE(NoticeShown());
    EXPECT_EQ(Saved().OwedGold, 500);
    EXPECT_EQ(missions->PayCompletedMission(), 500);
    EXPECT_EQ(Saved().Gold, 1400);
    EXPECT_EQ(missions->PayCompletedMission(), std::nullopt) << "once";
    EXPECT_EQ(Saved().Gold, 1400);
}

// Rule 9 looks at the name alone: 50000 points do not help a Penguin, and a Robot completes it
// with 0. No NewRun is needed between the two, as the first run completed nothing and left the
// flag clear.
TEST_F(MissionsTest, NameMissionsNeedTheRightCharacter) {
    OpenLevel({{9, 100}}, "Penguin");
    EndRun(50000);
    EXPECT_EQ(missions->CurrentMission, 0);
    character->characterName = "Robot";
    EndRun(0);
    EXPECT_EQ(missions->CurrentMission, 1);
}

// With one mission, position 1 is one past the end and means all done. There the current mission
// is null and its id is -1, which no rule accepts, while the previous mission still exists.
TEST_F(MissionsTest, AfterTheLastMissionRunsEndNormallyAndNothingIsPaid) {
    OpenLevel({{0, 100}});
    EndRun(2000);
    ASSERT_TRUE(missions->AllDone());
    EXPECT_EQ(missions->GetCurrentMission(), nullptr);
    EXPECT_EQ(missions->CurrentMissionID(), -1);
    ASSERT_NE(missions->PreviousMission(), nullptr);
    NewRun();
    EndRun(999999);
    missions->CompleteCurrentMission();
    EXPECT_EQ(missions->CurrentMission, 1) << "never past the end";
    EXPECT_EQ(Saved().Gold, 600);
    EXPECT_FALSE(NoticeShown());
}

// In an empty chain position 0 is both the start and the end, so both lookups must give null and a
// run's end must cope with that.
TEST_F(MissionsTest, AChainWithoutMissionsHasNoCurrentOrPreviousMission) {
    OpenLevel({});
    EXPECT_EQ(missions->GetCurrentMission(), nullptr);
    EXPECT_EQ(missions->PreviousMission(), nullptr);
    EndRun(5000);
    EXPECT_EQ(Saved().Gold, 500);
}

// A position written into the record, the one expected after the level opens, and the gold after a
// run that scores 0.
struct StoredPosition {
    int32_t stored;
    int32_t read;
    int64_t goldAfterARunAtZero; // mission 7 (300 gold) is completed by it only when current
};

class StoredMissionTest : public MissionsTest, public ::testing::WithParamInterface<StoredPosition> {};

TEST_P(StoredMissionTest, APositionOutsideTheChainIsBroughtIntoItWithoutLosingGold) {
    SavedData data;
    data.Gold = 4321;
    data.CurrentMission = GetParam().stored;
    // A repeated id and odd ones, to show that repairing the position does not tidy this list as
    // well.
    data.Characters = {{5}, {5}, {99}, {-4}};
    // Must be stored before OpenLevel, or the level would start from a new record with 500 gold.
    engine.Prefs().SetString("SavedData", engine::WriteRecord(data));
    OpenLevel({{0, 100}, {1, 200}, {7, 300}});
    EXPECT_EQ(missions->CurrentMission, GetParam().read);
    EXPECT_EQ(Saved().Gold, 4321);
    EndRun(0); // completes mission 7 when it is current
    const SavedData after = Saved();
    EXPECT_EQ(after.Gold, GetParam().goldAfterARunAtZero);
    EXPECT_EQ(after.Characters.size(), 4u) << "the bought list is kept as it is";
}

// The chain has three missions, so 0 to 3 are kept, 3 meaning all done; anything below becomes 0
// and anything above 3. Only position 2 is at mission 7, which a score of 0 completes: 4321 + 300
// = 4621. The smallest int32_t is written as a subtraction because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Positions, StoredMissionTest,
                         ::testing::Values(StoredPosition{-1, 0, 4321},
                                           StoredPosition{-2147483647 - 1, 0, 4321},
                                           StoredPosition{2, 2, 4621}, StoredPosition{3, 3, 4321},
                                           StoredPosition{4, 3, 4321}, StoredPosition{2147483647, 3, 4321}));

TEST(MissionChain, TwelveOrMoreMissionsUseEveryRuleOnceWithGrowingRewards) {
    engine::EngineDef def;
    def.headless = true;
    // Declared before the holder, so it is destroyed after the holder and its components.
    engine::Engine engine(std::move(def));
    engine::GameObject holder("Missions");
    MissionsManager& manager = holder.AddComponent<MissionsManager>();
    BuildMissionChain(holder, manager);
    ASSERT_GE(manager.MissionCount(), 12);
    std::set<int32_t> ids;
    // Starting from 0 makes the first reward positive too; after that each must be strictly larger
    // than the one before.
    int64_t last = 0;
    for (const auto& handle : manager.missions) {
        const Mission* m = handle.Get();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->MissionID(), 3);
        EXPECT_FALSE(m->Description().empty());
        EXPECT_LT(m->Description().size(), 52u) << "fits the menu's mission line: " << m->Description();
        EXPECT_GT(m->Reward(), last) << m->Description();
        last = m->Reward();
        ids.insert(m->MissionID());
    }
    // A set has no order, so missions may change places as long as rule 0 stays first and the
    // rewards keep growing.
    EXPECT_EQ(ids, (std::set<int32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(manager.missions.front()->MissionID(), 0) << "the easiest first";
}

// The chain only moves on when its current mission is completed, so a name no character carries
// would stop it there for good. The search is case-sensitive, like the rule.
TEST(MissionChain, EveryNameMissionHasACharacterThatMeetsIt) {
    const std::vector<RosterCard> cards = RosterCards();
    for (const char* word : {"Sleepy", "Penguin", "Robot", "Rocket"}) {
        EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [word](const RosterCard& c) {
            return std::string(c.name).find(word) != std::string::npos;
        })) << word;
    }
}

// The notice as a level shows it at game over, with the new-best badge and the continue offer up.
class MissionNoticeTest : public GameTestFixture {};

// Nothing is played here: the panel, the badge and the continue offer are switched on by hand, so
// that everything that can share the screen with the notice is up at once.
TEST_F(MissionNoticeTest, AtGameOverItCoversNothingAndShowsItsWholeSentence) {
    OpenScene([](engine::Scene& s) { BuildLevelScene(s, Levels()[0]); });
    StepFrames(1);
    engine::GameObject* gameOver = FindInScene("GameOverPanel");
    ASSERT_NE(gameOver, nullptr);
    engine::GameObject& box = *gameOver->FindChild("Box");
    gameOver->SetActive(true);
    box.FindChild("NewHighScore")->SetActive(true);
    FindInScene("WatchAdPanel")->SetActive(true);
    const std::string sentence = MissionsManager::RewardMessage(3000);
    GameOverPanel::Instance->SetMissionCompleteText(sentence);
    GameOverPanel::Instance->ShowMissionCompletePanel();
    StepFrames(1);

    const auto rect = [](const engine::GameObject* o) {
        return o->GetComponent<engine::UiElement>()->CanvasRect();
    };
    const engine::Rect notice = rect(box.FindChild("MissionCompletePanel"));
    // Two rectangles overlap when their centres are closer than half their summed sizes on both
    // axes. Widths of 100 and 60 overlap sideways below a distance of 80; at exactly 80 they only
    // touch, which is allowed.
    const auto overlaps = [&notice](const engine::Rect& r) {
        return std::abs(r.center.x - notice.center.x) < (r.size.x + notice.size.x) * 0.5f &&
               std::abs(r.center.y - notice.center.y) < (r.size.y + notice.size.y) * 0.5f;
    };
    std::vector<std::pair<std::string, const engine::GameObject*>> others;
    for (const char* name : {"ScorePanel", "Load", "SpeedText", "PauseButton", "WatchAdPanel"}) {
        others.emplace_back(name, FindInScene(name));
    }
    // Searched for inside the panel's box, because a name like MenuButton occurs in other panels
    // too.
    for (const char* name : {"Title", "ScoreText", "NewHighScore", "PlayAgainButton", "MenuButton"}) {
        others.emplace_back(std::string("panel's ") + name, box.FindChild(name));
    }
    for (const auto& [name, object] : others) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_FALSE(overlaps(rect(object))) << "the notice covers " << name;
    }
    int hearts = 0;
    // The hearts share one name, so they are found as siblings of the pause button.
    for (const engine::Transform* child : FindInScene("PauseButton")->GetTransform().Parent()->Children()) {
        if (child->Object().name == "Heart") {
            ++hearts;
            EXPECT_FALSE(overlaps(rect(&child->Object()))) << "the notice covers heart " << hearts;
        }
    }
    // Without this count the loop would pass even if it had found no heart to compare.
    EXPECT_EQ(hearts, 3);

    std::string shown;
    int lines = 0;
    // The sentence is spread over several Line labels. Joining the ones in use with single spaces
    // gives it back only if no word was cut or lost.
    for (const engine::Transform* child : box.FindChild("MissionCompletePanel")->GetTransform().Children()) {
        const auto* label = child->Object().GetComponent<engine::Label>();
        if (child->Object().name == "Line" && label != nullptr && !label->text.empty()) {
            shown += (shown.empty() ? "" : " ") + label->text;
            ++lines;
        }
    }
    EXPECT_EQ(shown, sentence) << "every word of it on the lines";
    EXPECT_LE(lines, 2);
}

} // namespace
} // namespace game::test
