#pragma once

#include "engine/core/Component.hpp"

namespace game {

/// The main menu's Leaderboard button: opens the service's screen of the game's leaderboard while
/// signed in (signing in silently first when needed); a signed-out player is asked to sign in.
class Leaderboard final : public engine::Component {
public:
    /// Button handler.
    void ShowLeaderboard();
};

} // namespace game
