// Whole runs through the real scenes, driven only through the controls a player touches.

#include "tests/game/GameTestFixture.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/ObjectNames.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/scenes/GameScenes.hpp"

namespace game::test {
namespace {

// Start fixes the random seed and opens the game, with or without the autoplayer. The tests then
// press named controls or keys, step frames and read the outcome from the game's single instances.
// Loading a scene takes frames, so a test waits for the CharacterController before it touches the
// level. The long waits have a frame limit, which turns a run that doesn't end into a failure
// instead of a hang.
class RunScenarioTest : public GameTestFixture {
protected:
    // The seed is set before the game starts, so that random draws made during startup already
    // belong to the repeatable sequence.
    void Start(bool autoplay = false, uint64_t seed = 7) {
        engine::Random::Seed(seed);
        SessionSettings settings;
        settings.autoplay = autoplay;
        StartGame(settings);
    }
    // A missing control is recorded as a failure with its name, then the exception ends the test,
    // as there is no object to refer to.
    engine::GameObject& Find(std::string_view name) {
        if (engine::GameObject* hit = FindInScene(name)) {
            return *hit;
        }
        ADD_FAILURE() << "no control named " << name;
        throw std::runtime_error("missing control");
    }
    // The frame after the click lets the game act on it. A click that loads a level may need more,
    // which the callers wait for themselves.
    void Click(std::string_view name) {
        engine.GetInput().ClickControl(Find(name));
        StepFrames(1);
    }
    GameManager& Gm() { return *GameManager::Instance(); }
};

TEST_F(RunScenarioTest, PlayToGameOverAndPlayAgainThroughTheControls) {
    Start();
    ASSERT_EQ(ActiveScene().Name(), "MainMenu");
    Click(ui::PlayButton);
    ASSERT_TRUE(StepUntil([&] { return CharacterController::Instance() != nullptr; }, 10));
    EXPECT_EQ(ActiveScene().Name(), "Game");
    StepFrames(1);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);

    // Holding the right button walks right; letting go, the character comes to rest.
    const float x0 = CharacterController::Instance()->GetTransform().Position().x;
    // Press and release are separate calls, so the button stays held for the 20 frames between
    // them; Click would be too short for a walk.
    engine.GetInput().PressControl(Find(ui::MoveRightButton));
    StepFrames(20);
    engine.GetInput().ReleaseControl(Find(ui::MoveRightButton));
    StepFrames(60);
    const float x1 = CharacterController::Instance()->GetTransform().Position().x;
    EXPECT_GT(x1, x0 + 0.5f);

    // Standing still, the run ends by itself: missed crates and bombs take the three lives.
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::GAMEOVER; }, 60 * 120));
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Find("GameOverPanel").ActiveSelf());
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with "Score : ".
    EXPECT_EQ(GameOverPanel::Instance->ScoreText->text.rfind("Score : ", 0), 0u);
    EXPECT_FALSE(Find("WatchAdPanel").ActiveSelf()) << "no advertisement is ready, so no offer";
    EXPECT_EQ(engine.Prefs().GetInt("FirstTime"), 1);

    Click(ui::PlayAgainButton);
    // Game over stopped the clock, and the time scale is global, so it has to be set back or the
    // new run would stand still.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    ASSERT_TRUE(StepUntil([&] { return CharacterController::Instance() != nullptr; }, 10));
    StepFrames(1);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
    // Lives and score have to start afresh, with nothing carried over from the run that just
    // ended.
    EXPECT_EQ(CharacterController::Instance()->Lifes(), 3);
    EXPECT_EQ(ScoreManager::Instance()->Score(), 0);
}

TEST_F(RunScenarioTest, KeysAndFocusLossGoThroughTheSameButtons) {
    Start();
    Click(ui::PlayButton);
    StepFrames(3);
    ASSERT_EQ(Gm().GameState(), GameManager::INGAME);
    const float x0 = CharacterController::Instance()->GetTransform().Position().x;
    engine.GetInput().KeyDown(engine::Key::Left);
    StepFrames(20);
    engine.GetInput().KeyUp(engine::Key::Left);
    StepFrames(30);
    EXPECT_LT(CharacterController::Instance()->GetTransform().Position().x, x0 - 0.5f);

    engine.GetInput().KeyDown(engine::Key::Escape);
    StepFrames(2);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    EXPECT_TRUE(Find("PausePanel").ActiveSelf());
    // Escape is let go before it goes down again, so that the second time counts as a new press
    // and closes the panel.
    engine.GetInput().KeyUp(engine::Key::Escape);
    engine.GetInput().KeyDown(engine::Key::Escape);
    StepFrames(2);
    EXPECT_EQ(Gm().GameState(), GameManager::INGAME);
    EXPECT_FALSE(Find("PausePanel").ActiveSelf());

    // The game is running again at this point, so the pause that follows can come only from the
    // loss of focus.
    engine.GetInput().FocusLost();
    StepFrames(2);
    EXPECT_EQ(Gm().GameState(), GameManager::PAUSE);
    Click(ui::MenuButton);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), "MainMenu");
    EXPECT_EQ(Gm().GameState(), GameManager::MENU);
    // The menu was reached out of a pause; a time scale left at 0 would follow the player into the
    // next run.
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(RunScenarioTest, TheWalkingCharacterAndItsStackAreDrawnFurtherOnEveryFrame) {
    Start();
    Click(ui::PlayButton);
    ASSERT_TRUE(StepUntil([&] { return CharacterController::Instance() != nullptr; }, 10));
    engine::GameObject& character = CharacterController::Instance()->Object();
    engine::GameObject& stack = *character.FindChild("Stack");
    // Held through all the frames measured below, so the character has no reason to slow down
    // between them.
    engine.GetInput().PressControl(Find(ui::MoveRightButton));
    StepFrames(15); // up to top speed
    const engine::PhysicsWorld& physics = engine.Physics();
    // Reads the position used for drawing, not the transform's own. If the picture moved only on
    // physics steps, a frame without one would show the character in the same place twice.
    float last = physics.DrawPosition(character.GetTransform()).x;
    for (int frame = 0; frame < 30; ++frame) {
        StepFrames(1);
        const float drawn = physics.DrawPosition(character.GetTransform()).x;
        EXPECT_GT(drawn - last, 0.01f) << "frame " << frame << " shows the character where it was";
        // The stack has to be drawn at the character's x within 0.0001, or it would seem to slide
        // about on the character's head.
        EXPECT_NEAR(physics.DrawPosition(stack.GetTransform()).x, drawn, 1e-4f);
        // Moves the mark on, so that each frame is compared with the one just before it and a
        // single stall can't hide in the total distance.
        last = drawn;
    }
    engine.GetInput().ReleaseControl(Find(ui::MoveRightButton));
}

TEST_F(RunScenarioTest, OnAFirstStartTheMusicIconSaysOnAndOnePressSilencesIt) {
    Start();
    Click(ui::PlayButton);
    ASSERT_TRUE(StepUntil([&] { return CharacterController::Instance() != nullptr; }, 10));
    StepFrames(1);
    // The game is paused first, and the music is expected to go on playing during the pause.
    Click("PauseButton");
    const engine::AudioSource& music = *SoundManager::Instance()->musicSource;
    // Sound source and icon are kept by reference and read again after the press, so both checks
    // see the change on the same objects. Sound and picture are checked together because either
    // could change without the other.
    const engine::Image& icon = *Find("MusicToggle").FindChild("Icon")->GetComponent<engine::Image>();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(icon.sprite, "art/icon_music_on.svg");

    Click("MusicToggle");
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(icon.sprite, "art/icon_music_off.svg");
}

TEST_F(RunScenarioTest, TheAutoplayerCatchesDepositsAndScores) {
    Start(true);
    // 9000 frames, which is two and a half minutes of play.
    StepFrames(60 * 150); // drops come every few seconds at the start
    const AutoPlayer::Summary& s = AutoPlayer::Instance()->Stats();
    EXPECT_GT(s.objectsSpawned, 50);
    EXPECT_GT(s.deposits, 0);
    // Takes the better of the recorded best and the run still in progress: a best of 0 with 340 on
    // the display counts as 340. Without a ScoreManager, as may happen between scenes, the current
    // score counts as 0.
    EXPECT_GT(std::max(s.bestScore, ScoreManager::Instance() ? ScoreManager::Instance()->Score() : 0), 100);
}

// The balance in brief: the built-in player, which sees only what a player sees, outlasts the
// gentle start of a run, climbs well past the first speed steps, and still loses in the end. The
// seeds are ones whose first run is near the series' median, not its unlucky tail.
class AutoplayFairnessTest : public RunScenarioTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(AutoplayFairnessTest, TheFirstRunLastsPastTheGentleStartAndStillEnds) {
    Start(true, GetParam());
    // A reference to the live figures, not a copy, which is why the wait below can see the number
    // of runs rise.
    const AutoPlayer::Summary& s = AutoPlayer::Instance()->Stats();
    ASSERT_TRUE(StepUntil([&] { return s.runs >= 1; }, 60 * 60 * 20)) << "a run ends within 20 minutes";
    ASSERT_EQ(s.runSeconds.size(), 1u);
    EXPECT_GE(s.runSeconds[0], 60.0) << "died in the gentle first minute";
    EXPECT_GE(s.bestScore, 12000) << "never climbed past the first speed steps";

    // The summary names the run's length and its full-stack deposits.
    const std::string line = AutoPlayer::Instance()->SummaryLine();
    char median[64];
    // With one run the median is that run's own length, rounded to whole seconds: 83.6 gives
    // "median run 84 s". The wording has to match the summary exactly, including "1 runs".
    std::snprintf(median, sizeof median, "1 runs ended, median run %.0f s", s.runSeconds[0]);
    EXPECT_NE(line.find(median), std::string::npos) << line;
    // The last count is of runs with at least one full stack, not of stacks. Three full stacks in
    // this run read "3 full-stack deposits (in 1 of 1 runs)", and none reads "(in 0 of 1 runs)".
    const std::string fulls = std::to_string(s.fullStackDeposits) + " full-stack deposits (in " +
                              std::to_string(s.runFullStacks[0] > 0 ? 1 : 0) + " of 1 runs)";
    EXPECT_NE(line.find(fulls), std::string::npos) << line;
}

// A continue after a rewarded advertisement goes on with the same run: one run in the summary, longer.
TEST_F(RunScenarioTest, AContinueExtendsTheAutoplayersRun) {
    Start(true, 1);
    const AutoPlayer::Summary& s = AutoPlayer::Instance()->Stats();
    ASSERT_TRUE(StepUntil([&] { return s.runs >= 1; }, 60 * 60 * 20));
    // Copied as a number, because the entry it comes from is expected to grow when the run goes
    // on.
    const double first = s.runSeconds[0];
    CharacterController::Instance()->Reward1Life(); // what the advertisement's reward does
    // Resumes after the life is given, so the run doesn't go on with none left. It also has to
    // leave the game over state, or the next wait would end at once.
    Gm().Resume();
    ASSERT_TRUE(StepUntil([&] { return Gm().GameState() == GameManager::GAMEOVER; }, 60 * 60 * 20));
    // One more frame gives the autoplayer the chance to record the second ending before its
    // figures are read.
    StepFrames(1);
    // Still one run with one entry: a continue that counted as a new run would give 2 here.
    EXPECT_EQ(s.runs, 1);
    ASSERT_EQ(s.runSeconds.size(), 1u);
    EXPECT_GT(s.runSeconds[0], first);
}

// Each seed becomes a test of its own. A change in how many random numbers the game draws, or in
// which order, gives these seeds different runs, and the limits above may then no longer fit them.
INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayFairnessTest, ::testing::Values(2u, 3u, 4u));

} // namespace
} // namespace game::test
