/*
 * Drives the status display through its public calls and checks what the player would see and what
 * is stored: score text, hearts, load, speed label and high score. OpenLevel has to run first in a
 * test, since it builds the scene and fills `scores` and, if wanted, `character`. The tests then
 * change the score, hearts or load and read the result back from the labels, icons and mask, or
 * from the engine's preferences. Those preferences outlast a second OpenLevel within one test,
 * which the high score tests depend on.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/platform/Locale.hpp"

#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game::test {
namespace {

class ScoreManagerTest : public GameTestFixture {
protected:
    /// A status display with three hearts and, unless told otherwise, a character carrying nothing.
    void OpenLevel(bool withCharacter = true) {
        OpenScene([this, withCharacter](engine::Scene& scene) {
            scores = &AddScoreDisplay(scene, {.hearts = 3, .speedText = true, .weightMask = true});
            if (withCharacter) {
                character = &AddCharacter(scene);
            }
        });
        StepFrames(1);
    }

    std::string Label(const engine::Handle<engine::Label>& label) const { return label->text; }
    // SetSpeed shows a change by stretching the label, so its vertical scale tells how far that
    // animation has got.
    float SpeedHeight() const { return scores->SpeedText->GetTransform().LocalScale().y; }
    // Entry i is heart i of the display's current list, so the result gets shorter when a test
    // shortens that list.
    std::vector<bool> HeartsShown() const {
        std::vector<bool> shown;
        for (const auto& heart : scores->Hearts) {
            shown.push_back(heart->ActiveSelf());
        }
        return shown;
    }
    engine::Preferences& Prefs() { return engine.Prefs(); }

    ScoreManager* scores = nullptr;
    // Stays null after OpenLevel(false).
    CharacterController* character = nullptr;
};

TEST_F(ScoreManagerTest, ScoreIsCappedAndShownWithGroupSeparators) {
    struct Case {
        int64_t set;
        int64_t stored;
        const char* shown;
    };
    // The cap is tried just below, at and far above its value. 5,000,000,000 does not fit in 32
    // bits either: cut down to them it would turn into 705,032,704, a believable score, instead of
    // reaching the cap.
    const Case cases[] = {
        {0, 0, "0"},
        {1'234'567, 1'234'567, "1,234,567"},
        {999'999'998, 999'999'998, "999,999,998"},
        {999'999'999, 999'999'999, "999,999,999"},
        {5'000'000'000, 999'999'999, "999,999,999"},
        {INT64_MAX, 999'999'999, "999,999,999"},
    };
    OpenLevel();
    for (const Case& c : cases) {
        scores->SetScore(c.set);
        EXPECT_EQ(scores->Score(), c.stored) << c.set;
        EXPECT_EQ(Label(scores->ScoreText), c.shown) << c.set;
    }
    // Callers add to what they read, so an addition past the cap starts from the cap.
    scores->SetScore(scores->Score() + 80);
    EXPECT_EQ(scores->Score(), 999'999'999);
    // The capped score is grouped as the locale groups any other.
    engine::Locale::SetCurrent("de_DE");
    // An uncapped and a capped score are both set after the switch, because the capped text must
    // not be a fixed string with commas.
    scores->SetScore(999'999'998);
    EXPECT_EQ(Label(scores->ScoreText), "999.999.998");
    scores->SetScore(5'000'000'000);
    EXPECT_EQ(Label(scores->ScoreText), "999.999.999");
}

TEST_F(ScoreManagerTest, HeartsFollowTheIndexOfTheLastHeartShown) {
    struct Case {
        std::vector<bool> before;
        int32_t total;
        std::vector<bool> after;
    };
    // A total that is a valid index switches hearts 0 to that index on and the later ones off: 1
    // gives on, on, off. Exactly -1 switches off heart 0 and leaves the others as they were.
    // Anything lower, or past the last heart, changes nothing, down to INT32_MIN, where
    // subtracting one would overflow.
    const std::vector<Case> cases = {
        {{true, true, true}, 2, {true, true, true}},
        {{true, true, true}, 1, {true, true, false}},
        {{true, true, true}, 0, {true, false, false}},
        {{false, false, false}, 2, {true, true, true}},
        {{true, false, false}, 3, {true, false, false}}, // beyond the hearts: nothing changes
        {{true, true, false}, -1, {false, true, false}}, // the last life gone: only heart 0 goes off
        {{true, true, false}, -2, {true, true, false}},
        {{true, true, false}, INT32_MIN, {true, true, false}},
    };
    OpenLevel();
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.before.size(); ++i) {
            // Each row sets its own starting state, so the rows do not depend on their order.
            scores->Hearts[i]->SetActive(c.before[i]);
        }
        scores->SetTotalHearts(c.total);
        EXPECT_EQ(HeartsShown(), c.after) << "total " << c.total;
    }
}

TEST_F(ScoreManagerTest, FewerHeartsThanLivesTakeOnlyTheIndexesTheyHave) {
    struct Case {
        size_t hearts; // icons the display keeps
        int32_t total;
        std::vector<bool> after; // of all three heart objects; those beyond the display stay on
    };
    // The same rule with a shorter list. Two hearts and total 0 give on, off, and the third object
    // is untouched. With no hearts at all, -1 must not reach for heart 0.
    const Case cases[] = {
        {0, -2, {true, true, true}}, {0, -1, {true, true, true}},  {0, 0, {true, true, true}},
        {0, 2, {true, true, true}},  {1, -2, {true, true, true}},  {1, -1, {false, true, true}},
        {1, 0, {true, true, true}},  {1, 1, {true, true, true}},   {2, 1, {true, true, true}},
        {2, 0, {true, false, true}}, {2, -1, {false, true, true}}, {2, 2, {true, true, true}},
    };
    OpenLevel();
    // A copy of all three handles, because the display's own list is cut down below and the
    // removed icons must still be checked.
    const std::vector<engine::Handle<engine::GameObject>> all = scores->Hearts;
    for (const Case& c : cases) {
        for (const auto& heart : all) {
            heart->SetActive(true);
        }
        // Refilled from the full copy for each row, so a short list in one row does not limit the
        // next.
        scores->Hearts.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.hearts));
        scores->SetTotalHearts(c.total);
        std::vector<bool> shown;
        for (const auto& heart : all) {
            shown.push_back(heart->ActiveSelf());
        }
        EXPECT_EQ(shown, c.after) << c.hearts << " hearts, total " << c.total;
    }
}

TEST_F(ScoreManagerTest, LoadDisplayShowsCarriedOverCapacity) {
    struct Case {
        int32_t carried;
        int32_t capacity;
        float fill;
        const char* text;
    };
    // The fill is the share still free, 1 - carried / capacity: 3 of 10 gives 0.7 and a full load
    // gives 0.
    const Case cases[] = {
        {0, 10, 1.0f, "0/10"},
        {3, 10, 0.7f, "3/10"},
        {10, 10, 0.0f, "10/10"},
        {0, 0, 0.0f, "0/0"}, // no capacity: shown as full, not a division by zero
    };
    OpenLevel();
    for (const Case& c : cases) {
        // The character's fields are written directly, so the display changes only through the
        // SetWeight call that follows.
        character->TotalObjects = c.carried;
        character->LiftCapacity = c.capacity;
        scores->SetWeight();
        EXPECT_NEAR(scores->WeightMask->fillAmount, c.fill, 1e-6f) << c.text;
        EXPECT_EQ(Label(scores->WeightText), c.text);
    }
}

TEST_F(ScoreManagerTest, LoadDisplayWithoutCharacterChangesNothing) {
    OpenLevel(false);
    // A text SetWeight would not produce, so that any write to the label shows up.
    scores->WeightText->text = "before";
    scores->SetWeight();
    EXPECT_EQ(Label(scores->WeightText), "before");
}

TEST_F(ScoreManagerTest, SpeedLabelStretchesAndSettlesInGameTime) {
    OpenLevel();
    scores->SetSpeed("1.2");
    EXPECT_EQ(Label(scores->SpeedText), "Speed : 1.2X");
    EXPECT_FLOAT_EQ(SpeedHeight(), 2.0f);
    // Heights 2, 1.6 and 1.2 for 0.1 s each (6 frames), then back to 1.
    const float expected[] = {2.0f, 1.6f, 1.2f};
    for (const float height : expected) {
        // Sampling three frames into each six-frame stage, at frames 3, 9 and 15, keeps the check
        // away from the stage changes, where rounding could move a switch by a frame.
        StepFrames(3);
        EXPECT_NEAR(SpeedHeight(), height, 1e-5f);
        StepFrames(3);
    }
    // 22 frames in all, past the 18 that the three stages take.
    StepFrames(4);
    EXPECT_FLOAT_EQ(SpeedHeight(), 1.0f);
}

TEST_F(ScoreManagerTest, SpeedLabelStaysStretchedWhileTheGameIsFrozen) {
    OpenLevel();
    // Time is stopped before the speed is set, so the stretch begins frozen. The 60 frames that
    // follow would be more than three times the whole animation if it ran on real time.
    engine::Time::SetTimeScale(0.0f);
    scores->SetSpeed("2.6");
    StepFrames(60);
    EXPECT_FLOAT_EQ(SpeedHeight(), 2.0f);
    engine::Time::SetTimeScale(1.0f);
    StepFrames(30);
    EXPECT_FLOAT_EQ(SpeedHeight(), 1.0f);
}

TEST_F(ScoreManagerTest, HighScoreOnlyRisesAndSurvivesDamagedText) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        int64_t runScore;
        int64_t readBefore;
        std::string storedAfter;
    };
    // SaveScore writes when the run beats the stored number, or when there is no readable number,
    // even if the run scored 0. If the old number stands, its text is left exactly as it was,
    // which is why the blanks in " 7000 " survive. The first row needs a store without the key, so
    // it has to stay first: the later rows set it and none removes it.
    const std::vector<Case> cases = {
        {"first run ever, even 0", std::nullopt, 0, 0, "0"},
        {"equal stays", "5000", 5000, 5000, "5000"},
        {"lower stays", "5000", 4999, 5000, "5000"},
        {"higher replaces", "5000", 5001, 5000, "5001"},
        {"largest number is good", "9223372036854775807", 999'999'999, INT64_MAX, "9223372036854775807"},
        {"blanks around a number are good", " 7000 ", 10, 7000, " 7000 "},
        {"not digits", "abc", 10, 0, "10"},
        {"trailing junk", "12x", 10, 0, "10"},
        {"out of range", "99999999999999999999", 10, 0, "10"},
        {"empty text", "", 0, 0, "0"},
    };
    OpenLevel();
    for (const Case& c : cases) {
        if (c.stored) {
            Prefs().SetString("HighScore", *c.stored);
        } else {
            ASSERT_FALSE(Prefs().HasKey("HighScore"));
        }
        scores->SetScore(c.runScore);
        // Read before saving, since SaveScore may replace the stored text.
        EXPECT_EQ(scores->GetHighScore(), c.readBefore) << c.name;
        scores->SaveScore();
        EXPECT_EQ(Prefs().GetString("HighScore"), c.storedAfter) << c.name;
    }
}

TEST_F(ScoreManagerTest, HighScoreStoredAsIntegerIsKept) {
    OpenLevel();
    Prefs().SetInt("HighScore", 7000);
    EXPECT_FALSE(Prefs().HasKey("HighScore.unreadable"));
    EXPECT_EQ(scores->GetHighScore(), 7000);
    scores->SetScore(10);
    scores->SaveScore();
    // Reading it back as an integer shows that a lower score left the entry in its stored form and
    // did not rewrite it as text.
    EXPECT_EQ(Prefs().GetInt("HighScore"), 7000);
}

TEST_F(ScoreManagerTest, DamagedHighScoreIsKeptBeforeTheGameOverReplacesIt) {
    OpenLevel();
    Prefs().SetString("HighScore", "12x");
    scores->SetScore(10);
    // Capturing starts before the first read, because reading and saving both meet the damaged
    // text and the warnings of both have to be counted.
    testing::internal::CaptureStderr();
    // A game over reads the high score for the panel, then saves the run's score.
    EXPECT_EQ(scores->GetHighScore(), 0);
    scores->SaveScore();
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Prefs().GetString("HighScore"), "10");
    EXPECT_EQ(Prefs().GetString("HighScore.unreadable"), "12x");
    // One newline means one warning for the whole game over, not one for the read and another for
    // the save.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("HighScore.unreadable"), std::string::npos) << warnings;

    // Damaged again later, differently: the first copy stays, the new text gets a copy of its own.
    OpenLevel();
    // The copy of "12x" is still stored under its key, so "lots" has to go under a numbered one
    // instead of overwriting it.
    Prefs().SetString("HighScore", "lots");
    scores->SetScore(20);
    testing::internal::CaptureStderr();
    (void)scores->GetHighScore();
    scores->SaveScore();
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(Prefs().GetString("HighScore"), "20");
    EXPECT_EQ(Prefs().GetString("HighScore.unreadable"), "12x");
    EXPECT_EQ(Prefs().GetString("HighScore.unreadable.2"), "lots");
}

} // namespace
} // namespace game::test
