#pragma once
// Watching a recorded run from inside the game: the game-over panel (the run just lost), the main menu
// (the best run of the chosen level) and a leaderboard row (a fetched file) each ask for one here. The
// session plays it once the frame is over, on an engine of its own where nothing of the player's is
// read or saved, and then comes back to where the watcher asked from.

#include "game/replay/ReplayData.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace game {

class ReplayWatch final {
public:
    /// Static service only.
    ReplayWatch() = delete;

    /// Where the watcher goes once the playback is over.
    enum class Back {
        Exit,     ///< nowhere: the program ends (a replay opened from the command line)
        Menu,     ///< the main menu
        GameOver, ///< the game-over panel's choices: play the level again or go to the menu
    };

    /// What the watcher picked on the playback's own game-over panel.
    enum class Choice { Leave, PlayAgain, Menu };

    /// A playback the session is to start.
    struct Request {
        ReplayData replay;
        bool thisRun = false; ///< the run being recorded, taken once its level has gone
        Back back = Back::Menu;
    };

    /// Plays the replay in `file` once this frame is over. False with one line in `error` for a file
    /// this build cannot play (nothing changes then). Does nothing during a playback.
    static bool Watch(const std::filesystem::path& file, Back back, std::string& error);
    /// The same for a replay already in memory (a leaderboard row's download, say).
    static bool Watch(std::span<const uint8_t> bytes, Back back, std::string& error);
    /// Plays the run of the level being played, as recorded up to now, once this frame is over. False
    /// when no run is being recorded.
    static bool WatchThisRun(Back back);

    /// The session's side: the playback asked for, once.
    static std::optional<Request> Take();
    /// True while a playback is asked for and not yet taken.
    static bool Pending();
    /// Forgets a request not yet taken.
    static void Cancel();

    /// The session: the game is coming back from a playback. The menu it opens is where the player
    /// already was, not a new visit, so it offers no advertisement.
    static void CameBack();
    /// True once after CameBack.
    static bool TakeCameBack();

    /// The kept best run of a level scene, or empty when there is none to watch.
    static std::filesystem::path BestRun(const std::string& levelScene);

    /// True when `replay` is of a level this game has; else false with one line in `error`.
    static bool Playable(const ReplayData& replay, std::string& error);
};

} // namespace game
