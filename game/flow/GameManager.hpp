#pragma once
// The persistent manager that drives the flow of the game: states, level loading, pause,
// resume and game over, and three saved flags.

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

/// A level as the game loads it and as the player knows it.
struct LevelEntry {
    std::string scene; ///< the scene it is loaded by
    std::string name;  ///< its name on the menu, e.g. "Summer"
};

class GameManager final : public engine::Component {
public:
    static constexpr const char* INGAME = "InGame";
    static constexpr const char* PAUSE = "Pause";
    static constexpr const char* GAMEOVER = "GameOver";
    static constexpr const char* MENU = "Menu";
    static constexpr const char* SIGNIN = "signIn";
    static constexpr const char* HIGHSCORE = "HighScore";
    static constexpr const char* ADIMPRESSIONS = "AdImpressions";
    static constexpr int32_t MAXINTERSTITIALADSPERDAY = 5;
    /// Key of the flag that tells whether a run has ever ended.
    static constexpr const char* FIRSTTIME = "FirstTime";
    /// The player's language: "" follows the system, else one of engine::Translation::Languages().
    static constexpr const char* LANGUAGE = "language";

    /// Singleton accessor.
    static GameManager* Instance();
    static void SetInstance(GameManager* manager);

    std::vector<LevelEntry> levels;       ///< the levels in level-number order (set by the start-up scene)
    int32_t currentLevel = 0;             ///< selected level, an index into levels (set by the main menu)
    int32_t RewardedImpressionsShown = 0; ///< rewarded advertisements shown in this run
    bool IsMissionCompleted = false;      ///< a mission was completed in this run
    bool dailyRun = false;                ///< the runs are the daily challenge's until the menu is back

    /// The game state text: INGAME, PAUSE, GAMEOVER or MENU.
    const std::string& GameState() const { return gameState; }
    /// The signed-in flag kept under SIGNIN (1 signed in, 2 not; absent reads false and stores 2).
    bool IsSignedIn();
    void SetIsSignedIn(bool signedIn);
    /// True until the first run has ended (kept under FIRSTTIME).
    bool FirstTime() const;
    /// Only false is stored; nothing sets it back to true.
    void SetFirstTime(bool firstTime);
    /// The key under which the high score is kept.
    std::string HighScoreString() const { return HIGHSCORE; }

    /// Back to the main menu.
    void ExitMatch();
    /// Starts a run of the selected level.
    void PlayGame();
    /// Starts today's daily challenge: today's level, and the falling objects every player meets today.
    void PlayDaily();
    /// Opens the tutorial scene at once; state and time scale unchanged.
    void LoadTutorial();
    /// Called by the character of a new run.
    void StartTimer();
    void Pause();
    /// Back into play; after a game over the falling objects are cleared first.
    void Resume();
    void GameOver();
    /// True when the network is reachable by carrier data or local network.
    bool IsInternetConnected() const;

    /// True when an interstitial of that network (primary when IsGoogle) must not be shown now: less
    /// than a minute since its last counted one, or MAXINTERSTITIALADSPERDAY of them within 24 hours.
    /// Creates the AdImpressions record on first use (then answers false).
    bool IsInterstitialLimitReached(bool IsGoogle);
    /// Counts a shown interstitial of that network into the AdImpressions record and dates it now.
    void CountInterstitialImpression(bool IsGoogle);

    /// The scene name of a level number, or empty for a number that is not a level.
    std::string LevelScene(int32_t level) const;
    /// The player's name of a level number, or empty for a number that is not a level.
    std::string LevelName(int32_t level) const;
    /// How many levels there are.
    int32_t LevelCount() const { return static_cast<int32_t>(levels.size()); }

    void OnStart() override;

private:
    engine::Routine LoadGame();
    std::string gameState = MENU;
};

} // namespace game
