#pragma once

#include "engine/core/Component.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace game {

/// Grants achievements and uploads the high score to the games service while the player is signed
/// in, and remembers every earned achievement on the device (the preferences key named by its
/// identifier holds 1) so that it is reported again later. Lives across scene loads.
class AchievementsManager final : public engine::Component {
public:
    /// Achievements reported again at every creation while signed in, in this order.
    static const std::array<const char*, 8> ReplayList;

    /// The live achievements manager, or null (cached; found again when it is gone).
    static AchievementsManager* Instance();
    /// Replaces the cached manager.
    static void SetInstance(AchievementsManager* manager);

    /// While signed in: replays the remembered achievements and reports the stored high score.
    void OnCreated() override;
    /// Marks the manager's object to survive scene loads.
    void OnStart() override;

    /// Remembers the achievement `id` (always) and reports it when signed in and authenticated.
    void GrantAchievement(const std::string& id);
    /// Sends the stored high score (not the run's) to the leaderboard while signed in; in the main
    /// menu a signed-out player is asked to sign in.
    void UpLoadScore();
    /// The Achievements button: the service's achievements screen while signed in (signing in silently
    /// first when needed); in the main menu a signed-out player is asked to sign in.
    void ShowAchievements();

private:
    void ReplayAndReport();
    void ReportStoredHighScore();
    static bool SignedIn();

    // The games service as this manager uses it. Report results are ignored.
    static bool LocalUserAuthenticated();
    void AuthenticateSilently(std::function<void(bool success)> onResult);
    static void ReportProgress(const std::string& id, double percent);
    static void ReportScore(int64_t value, const char* leaderboard);
    // The main menu's sign-in request panel (0: leaderboard text, any other: achievements text).
    static void ShowSignInConfirmationPanel(int32_t textId);
};

} // namespace game
