#pragma once
// The built-in player for demos, soak runs and balance checks. It plays honestly: it touches the
// game only through the controls a player has (Play in the menu, the move buttons, the deposit
// button, Play Again), and it decides only from what is on the screen: the falling objects and
// their motion, the character, the chest, the carried stack, the HUD (hearts, load) and whether
// the deposit button is lit. It never reads the random source, the spawner's timer or its list.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "game/flow/AutoAdPlayer.hpp"
#include "game/flow/AutoSignIn.hpp"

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

    void OnStart() override;
    void OnUpdate() override;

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
    };
    const Summary& Stats() const { return stats; }
    /// Median game seconds of the ended runs; 0 when none ended.
    double MedianRunSeconds() const;
    /// The one-line summary.
    std::string SummaryLine() const;
    /// The missions' part of the summary: gold paid and missions completed in this session.
    std::string MissionsPart() const;

private:
    /// A falling object as the player sees it.
    struct Seen {
        engine::Handle<engine::GameObject> object;
        bool bomb = false;
        bool bonus = false;
        float x = 0.0f;
        float y = 0.0f;
        float fallSpeed = 0.0f; ///< units per second, downwards positive
    };

    // One frame's look at the screen.
    struct View {
        std::vector<Seen> falling; ///< on screen, still falling, not caught
        float x = 0.0f;            ///< the character
        float y = 0.0f;
        float vx = 0.0f;
        float cruise = 2.0f;   ///< a speed the character keeps while a button is held
        float stackTop = 0.0f; ///< height at which the next caught object is taken
        float layer = 0.3f;    ///< height one carried object adds to the stack
        float minX = -4.0f;    ///< where the character can walk
        float maxX = 4.0f;
        float chestX = 0.0f;
        int load = 0; ///< HUD load "n/capacity"
        int capacity = 10;
        int lives = 3;           ///< hearts shown
        bool depositLit = false; ///< the deposit button is usable
        bool flying = false;     ///< a deposit is on its way into the chest
    };

    // The three screens.
    void InMenu();
    void InLevel();
    /// Game over decisions; after them the player presses Play Again. A continue offer, when one
    /// shows, is decided here too.
    void AtGameOver();
    engine::Routine AfterGameOver();
    engine::Routine VisitMenu();

    // Bookkeeping of runs, lives and spawns (reporting only, never decisions).
    void Track();
    void RunEnded();

    // Playing.
    bool Look();
    float ChooseTarget(bool& deposit);
    struct Choice;
    Choice Plan(float x, double t, int load, uint32_t used, int depth) const;
    float BombRisk(float fromX, float toX, double start, double until) const;
    float SafeTarget(float target) const;
    double TimeToLevel(const Seen& s, float level) const;
    double TravelTime(float from, float to) const;
    double DepositSeconds(int load) const;
    float DepositSpot() const;
    engine::Routine Deposit();
    void Hold(engine::GameObject* button, bool down);

    Summary stats;
    AutoAdPlayer adPlayer; // advertisements and the continue offer
    AutoSignIn signIn;     // the games service, on the first menu
    engine::Handle<engine::GameObject> leftButton;
    engine::Handle<engine::GameObject> rightButton;
    bool holdingLeft = false;
    bool holdingRight = false;
    bool runOver = false;     // the game-over panel of this run is showing
    bool runRecorded = false; // this run's length is in the summary (a continue extends it)
    double runClock = 0.0;
    int runFulls = 0;
    int32_t lastLives = -1;
    engine::Handle<engine::Component> lastCharacter;
    engine::RoutineHandle gameOverRoutine;
    engine::RoutineHandle depositRoutine;
    engine::RoutineHandle menuRoutine;
    std::vector<engine::Handle<engine::GameObject>> counted;
    // Learned by watching: how falling objects speed up, and how fast the character walks.
    struct Watch {
        engine::Handle<engine::GameObject> object;
        double firstSeen;
        float firstSpeed;
    };
    std::vector<Watch> watched;
    float pull = 0.0f;
    float cruise = 0.0f;
    double depositStart = 0.1;     // seconds from the press until the first crate flies
    double depositPerObject = 0.1; // and for each deposited object
    float lastX = 0.0f;
    int heldFrames = 0;
    float dropLeft = 0.0f; // where drops have been seen so far
    float dropRight = 0.0f;
    View view;
    std::vector<size_t> candidates; // indexes into view.falling worth planning for
    double nextMenuPress = 0.0;
};

} // namespace game
