#pragma once
// The games-service client the game talks to: configuration, start-up, sign-in and sign-out,
// achievements, a leaderboard, and the service's own screens. Every operation is called on the main
// thread and returns at once; the service answers later, and every callback runs on the main thread
// during a frame. An attempt to sign in always ends: when the service does not answer within the
// timeout of its settings, the client reports a failure.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk::gameservice {

/// How the game wants the client set up.
struct ClientConfiguration {
    bool requestServerAuthCode = false; ///< a server authorisation code is requested at sign-in
    bool forceRefresh = false;          ///< ... with a fresh refresh token every time
    bool savedGames = false;            ///< saved games are enabled
};

/// Builds a ClientConfiguration step by step.
class ClientConfigurationBuilder {
public:
    /// Requests a server authorisation code; `forceRefresh` asks for a new refresh token each time.
    ClientConfigurationBuilder& RequestServerAuthCode(bool forceRefresh);
    /// Enables saved games.
    ClientConfigurationBuilder& EnableSavedGames();
    /// A copy of the configuration built so far.
    ClientConfiguration Build() const { return config; }

private:
    ClientConfiguration config;
};

/// Where the rows of a load begin: at the top, or around the player's own entry.
enum class LeaderboardStart { TopScores, PlayerCentered };
/// Whose scores a load lists: everyone's, or the player's friends' (the stand-in lists everyone's).
enum class LeaderboardCollection { Public, Social };
/// Which scores a load counts (the stand-in keeps only the all-time best of each player).
enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

/// One row of a leaderboard.
struct LeaderboardScore {
    int64_t rank = 0;       ///< 1 for the best; equal scores share a rank
    std::string playerName; ///< a cleaned player name (PlayerName::Clean)
    int64_t value = 0;      ///< the score
};

/// The answer to a load of leaderboard scores.
struct LeaderboardScoreData {
    bool valid = false;                          ///< false when the load failed
    std::string leaderboardId;                   ///< the board that was loaded
    std::optional<LeaderboardScore> playerScore; ///< the player's own entry, when there is one
    std::vector<LeaderboardScore> scores;        ///< the rows asked for
};

/// Static service; its state is the process's. Main thread only.
class GamesClient final {
public:
    /// Static service only.
    GamesClient() = delete;

    /// Sets the client up with `config` (before Activate).
    static void InitializeInstance(const ClientConfiguration& config);
    /// The configuration last given (tests).
    static const ClientConfiguration& Configuration();
    /// Switches the client's log lines on stderr on or off (on until switched off).
    static void SetDebugLogEnabled(bool enabled);
    /// True while the client writes its log lines to stderr.
    static bool DebugLogEnabled();
    /// Makes the client the platform's games service; nothing works before.
    static void Activate();
    /// True once Activate was called (until Reset).
    static bool Activated();

    /// True while a player is signed in (valid until the program ends or the player signs out).
    static bool IsAuthenticated();
    /// The signed-in player's name, or empty.
    static std::string PlayerName();
    /// Signs in. Silently: only the account that signed in on this device before and did not sign
    /// out, without any screen. Interactively: the service's sign-in screen, where the player picks or
    /// makes a player name, confirms or cancels. `onResult(success)` runs once, on the main thread.
    static void Authenticate(bool silent, std::function<void(bool success)> onResult);
    /// Signs out; the next silent sign-in fails until an interactive one succeeds. Attempts still under way
    /// fail (their `onResult(false)` comes later, on the main thread) and the sign-in screen closes.
    static void SignOut();

    /// Reports progress (0..100; 100 unlocks) of a registered achievement. `onResult` may be empty.
    static void ReportProgress(const std::string& achievementId, double percent,
                               std::function<void(bool success)> onResult);
    /// Reports a score to a registered leaderboard; the service keeps each player's best. `onResult` may
    /// be empty.
    static void ReportScore(int64_t score, const std::string& leaderboardId,
                            std::function<void(bool success)> onResult);
    /// Loads `rows` rows of a leaderboard from the top or around the player; `onResult` gets data that is
    /// not valid when signed out, for an unregistered board, for `rows` < 1 and on failure. The stand-in
    /// ignores `collection` and `span`.
    static void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows,
                           LeaderboardCollection collection, LeaderboardTimeSpan span,
                           std::function<void(const LeaderboardScoreData& data)> onResult);

    /// Opens the service's achievements screen over the game (nothing while signed out).
    static void ShowAchievementsUI();
    /// Opens the service's screen of one leaderboard over the game (nothing while signed out).
    static void ShowLeaderboardUI(const std::string& leaderboardId);

    /// Hands a finished run's replay file to the service. With a Cratefall server it is kept on the
    /// device and sent (now, or once the server can be reached), and the server scores it by playing
    /// it; `onResult(true)` once it is queued. The stand-in takes no runs (false).
    static void SubmitRun(std::vector<uint8_t> replay, std::function<void(bool queued)> onResult);
    /// The game's way to play a replay: "Watch" on a row of the shared board fetches that run's replay
    /// into the data folder and calls `hook` with its file, on the main thread.
    static void SetWatchReplayHook(std::function<void(const std::filesystem::path& replay)> hook);

    /// Forgets the configuration, the activation and the signed-in player (a fresh program start).
    static void Reset();
};

} // namespace sdk::gameservice
