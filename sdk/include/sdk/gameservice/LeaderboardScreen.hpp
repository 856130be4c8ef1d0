#pragma once
// The service's screen of one leaderboard: the top scores with their ranks and player names, and
// the player's own rank and score highlighted, also when it is outside the top. Opens at once and
// fills in when the service answers; closes with its button or Escape.

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class GameObject;
class Label;
} // namespace engine

namespace sdk::gameservice {

class LeaderboardScreen final : public engine::Component {
public:
    static constexpr const char* ObjectName = "GameServiceLeaderboard";
    static constexpr const char* CloseButtonName = "GameServiceClose";
    /// Top rows shown.
    static constexpr int Rows = 8;

    /// Opens the screen over the game with the leaderboard's `title`.
    static LeaderboardScreen& Open(const std::string& title);
    /// The screen on show, or null.
    static LeaderboardScreen* Showing();

    /// Shows the `top` rows and the player's entry `mine` (highlighted, added below the top when it is
    /// not in it); `ok` false: the service could not say.
    void Fill(const std::vector<ServiceStore::Entry>& top, const std::optional<ServiceStore::Entry>& mine,
              int64_t player, bool ok);
    /// The rows shown as "rank name score" lines, top first (tests).
    const std::vector<std::string>& Lines() const { return lines; }
    /// Index in Lines() of the highlighted row, or -1.
    int Highlighted() const { return highlighted; }
    void Close();

    void OnUpdate() override;

private:
    void AddRow(const ServiceStore::Entry& entry, float y, bool own);

    engine::Handle<engine::GameObject> list;
    engine::Handle<engine::Label> status;
    std::vector<std::string> lines;
    int highlighted = -1;
    bool closed = false;
};

} // namespace sdk::gameservice
