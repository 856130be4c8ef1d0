#pragma once
// The built-in player for demos, soak runs and balance checks. It plays honestly: it touches the
// game only through the controls a player has (Play in the menu, the move buttons, the deposit
// button, Play Again), and it decides only from what is on the screen: the falling objects and
// their motion, the character, the chest, the carried stack, the HUD (hearts, load) and whether
// the deposit button is lit. It never reads the random source, the spawner's timer or its list.
// It plays as routines: one for the session, one pass a frame, and one for each thing that takes
// its time (a menu visit, a deposit, the game-over choice). AutoSight looks at the level for it and
// AutoPlanner decides where to go; this component presses and releases the controls.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "game/autoplay/AutoAdPlayer.hpp"
#include "game/autoplay/AutoPlanner.hpp"
#include "game/autoplay/AutoSight.hpp"
#include "game/autoplay/AutoSignIn.hpp"
#include "game/autoplay/AutoSkill.hpp"
#include "game/objects/ObjectSpawner.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace game {

class AutoPlayer final : public engine::Component {
public:
    /// Singleton accessor.
    static AutoPlayer* Instance();

    bool pressPlay = true; ///< press Play whenever the main menu shows
    bool steer = true;     ///< play the level (else only press Play)
    AutoSkill skill;       ///< how well it plays; set before its first frame

    /// Keeps the player across scene loads and starts its session.
    void OnStart() override;

    /// What the player did so far.
    struct Summary {
        double secondsPlayed = 0.0;
        int runs = 0;
        int64_t lastScore = 0;
        int64_t bestScore = 0;
        int deposits = 0;
        int fullStackDeposits = 0; ///< deposits of exactly the lift capacity
        int livesLost = 0;
        int objectsSpawned = 0;
        std::string level;              ///< scene name of the level played last
        int unlocks = 0;                ///< characters unlocked in the menu
        std::vector<double> runSeconds; ///< game seconds of each ended run, in order
        std::vector<int> runFullStacks; ///< full-stack deposits of each ended run, in order
        std::vector<int64_t> runScores; ///< final score of each ended run, in order
        /// Of each ended run: the run's second at which the speed label stepped up, step by step.
        std::vector<std::vector<double>> runStepSeconds;
        std::vector<std::string> stepSpeeds; ///< the speed label's value before any step, then at each
        /// Lives lost while the speed label showed no step yet (0), the first step (1) and so on.
        std::array<int, ObjectSpawner::SpeedSteps + 1> livesLostAtStep{};
        int firstRunEarlyLosses = 0; ///< lives the session's first run lost in its first 20 seconds
    };
    const Summary& Stats() const { return stats; }
    /// Median game seconds of the ended runs; 0 when none ended.
    double MedianRunSeconds() const;
    /// The one-line summary.
    std::string SummaryLine() const;
    /// The climb's part of the summary: the speed at each step with the median second of the runs
    /// it was reached at, the lives lost at each step and the median score of the ended runs.
    std::string CurvePart() const;
    /// The missions' part of the summary: gold paid and missions completed in this session.
    std::string MissionsPart() const;

private:
    /// The whole session, one pass per frame: an advertisement or the continue offer comes first,
    /// then signing in on the menu; the rest of the frame goes to the screen that shows.
    engine::Routine Play();
    void Look();
    static constexpr double WatchSeconds = 0.1; // between looks when only pressing Play

    // The three screens.
    void InMenu();
    engine::Routine PressPlay();
    engine::Routine VisitMenu();
    void InLevel();
    /// Game over decisions; after them the player presses Play Again. A continue offer, when one
    /// shows, is decided by the advertisement player.
    void AtGameOver();
    engine::Routine AfterGameOver();

    // Bookkeeping of runs, lives and spawns (reporting only, never decisions).
    void Track();
    void RunEnded();

    // Acting through the controls.
    engine::Routine Deposit();
    void Hold(engine::GameObject* button, bool down);

    Summary stats;
    AutoAdPlayer adPlayer; // advertisements and the continue offer
    AutoSignIn signIn;     // the games service, on the first menu
    AutoSight sight;       // what the player sees of the level
    AutoPlanner planner;   // and what it makes of it
    AutoPlanner::Snapshot view;
    engine::Handle<engine::GameObject> leftButton;
    engine::Handle<engine::GameObject> rightButton;
    bool holdingLeft = false;
    bool holdingRight = false;
    int heldFrames = 0;       // frames the same move button has been held
    bool runOver = false;     // the game-over panel of this run is showing
    bool runRecorded = false; // this run's length is in the summary (a continue extends it)
    double runClock = 0.0;
    int runFulls = 0;
    int32_t lastLives = -1;
    int speedStep = 0;               // steps the speed label has taken in this run
    std::string lastSpeedText;       // what it showed last frame
    std::vector<double> stepSeconds; // this run's seconds at each step
    float aimedAt = 0.0f;            // the target the aim error was drawn for
    float aimOffset = 0.0f;
    uint64_t aimDraws = 0; // the aim errors' own generator (see NextAimError)
    float NextAimError();
    engine::Handle<engine::Component> lastCharacter;
    engine::RoutineHandle gameOverRoutine;
    engine::RoutineHandle depositRoutine;
    engine::RoutineHandle menuRoutine;
    std::vector<engine::Handle<engine::GameObject>> counted;
};

} // namespace game
