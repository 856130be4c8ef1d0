#pragma once
// The service's screen of one leaderboard: the top scores with their ranks and player names, and
// the player's own rank and score highlighted, also when it is outside the top. Opens at once and
// fills in when the service answers; closes with its button or Escape. With a Cratefall server it
// shows the shared board: a choice of board (overall or one level) and of period, and a "Watch"
// button on every row that has a replay.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Label;
} // namespace engine

namespace sdk::gameservice {

/// A component on the screen's own layer object in the persistent scene. Main thread only.
class LeaderboardScreen final : public engine::Component {
public:
    /// Name of the screen's object (tests and the autoplayer look for it).
    static constexpr const char* ObjectName = "GameServiceLeaderboard";
    /// Name of the close button's object.
    static constexpr const char* CloseButtonName = "GameServiceClose";
    /// Top rows shown.
    static constexpr int Rows = 8;
    /// Rows above and below the player's own shown with it when it is outside the top (shared board).
    static constexpr int PageSpan = 1;

    /// Opens the screen over the game with the leaderboard's `title`. Answers the screen, owned by its
    /// object: valid until it is closed and freed at the end of the frame.
    static LeaderboardScreen& Open(const std::string& title);
    /// The screen on show, or null; not owned, do not keep it past the frame.
    static LeaderboardScreen* Showing();

    /// Shows the `top` rows and the player's entry `mine` (highlighted, added below the top when it is
    /// not in it); `player` is the signed-in account, whose rows are highlighted; `ok` false: the
    /// service could not say.
    void Fill(const std::vector<ServiceStore::Entry>& top, const std::optional<ServiceStore::Entry>& mine,
              int64_t player, bool ok);
    /// A row of a shared board.
    struct SharedRow {
        int64_t rank = 0;
        std::string name;
        int64_t score = 0;
        std::string run; ///< the run to watch; empty: none
        bool own = false;
    };
    /// Name of a row's watch button's object.
    static constexpr const char* WatchButtonName = "GameServiceWatch";
    /// Replaces the period line with the choices of a shared board: "Overall" and `levels` by name, and
    /// all time, this week, today. `onChoose(level, period)` runs on a press (level -1: overall;
    /// period 0 all time, 1 week, 2 today); the chosen ones are marked.
    void ShowChoices(const std::vector<std::string>& levels,
                     std::function<void(int level, int period)> onChoose);
    /// Shows a shared board's `top` rows, each with a watch button calling `onWatch(run)`; `ok` false:
    /// `why` is shown instead. `page` is the run of rows around the player's own (marked own), in board
    /// order: when the player is not in the top, it is shown below it, after a gap unless it follows on,
    /// with fewer top rows so that both fit.
    void FillShared(const std::vector<SharedRow>& top, const std::vector<SharedRow>& page, bool ok,
                    const std::string& why, std::function<void(const std::string& run)> onWatch);
    /// Shows `text` on the screen's status line (loading, a fetch that failed).
    void SetStatus(const std::string& text);
    /// The rows shown as "rank name score" lines, top first (tests).
    const std::vector<std::string>& Lines() const { return lines; }
    /// Index in Lines() of the highlighted row, or -1.
    int Highlighted() const { return highlighted; }
    /// Closes the screen (its layer goes at the end of the frame); a second call does nothing.
    void Close();

    /// Closes on Escape.
    void OnUpdate() override;

private:
    void AddRow(const ServiceStore::Entry& entry, float y, bool own);
    void AddSharedRow(const SharedRow& row, float y, const std::function<void(const std::string&)>& onWatch);
    void ClearRows();
    /// The "..." between the top rows and the player's own row shown below them; moves `y` past it.
    void AddGap(float& y);
    void MarkChoices();

    engine::Handle<engine::GameObject> list;
    engine::Handle<engine::Label> status;
    std::vector<std::string> lines;
    int highlighted = -1;
    engine::Handle<engine::GameObject> card;
    std::vector<engine::Handle<engine::GameObject>> levelButtons; ///< overall first
    std::vector<engine::Handle<engine::GameObject>> periodButtons;
    int chosenLevel = -1;
    int chosenPeriod = 0;
};

} // namespace sdk::gameservice
