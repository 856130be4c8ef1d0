#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "engine/platform/Translation.hpp"

#include <cstdint>

namespace engine {
class Label;
} // namespace engine

namespace game {

class AuthenticationController;

/// The main menu's sign-in members: the Sign In and Sign Out buttons, the panel that asks the player
/// to sign in, and the routine that waits for an attempt to finish. One per main-menu scene, beside
/// the menu; it owns none of the objects it is wired to.
class MainMenuSignIn final : public engine::Component {
public:
    /// The request panel's texts: any id but 0, and 0.
    static constexpr const char* ACHIEVEMENTSTEXT = engine::TrLater(
        "you must sign in to play games in order to view Achievements Please sign in by clicking the button "
        "below");
    static constexpr const char* LEADERBOARDTEXT =
        engine::TrLater("you must sign in to play games in order to view "
                        "leaderboard Please sign in by clicking the button below");
    /// The information overlay's text after a failed interactive attempt.
    static constexpr const char* SIGNINFAILED = engine::TrLater("Sign In failed Please try again");

    /// The live menu's sign-in piece, or null (cached; found again after a scene load).
    static MainMenuSignIn* Instance();
    /// Replaces the cached piece.
    static void SetInstance(MainMenuSignIn* piece);

    engine::Handle<engine::Label> SignInConfirmationText;       ///< message of the request panel
    engine::Handle<engine::GameObject> SignInConfirmationPanel; ///< the request panel, with a sign-in button
    engine::Handle<engine::GameObject> SignInButton;            ///< shown while not signed in
    engine::Handle<engine::GameObject> SignOutButton;           ///< shown while signed in
    bool WithInfoPanel = false; ///< the attempt under way is interactive and reports failure

    /// The menu's creation: sets the buttons from the signed-in flag and, when it is set, signs in
    /// silently (no failure message).
    void OnCreated() override;

    /// Button handler (Sign In, and the request panel's button): an attempt, interactive when
    /// `withInfoPanel` is true, with the loading overlay up until it has finished. Ignored while an
    /// attempt of this menu is under way.
    void PlayGamesSignIn(bool withInfoPanel);
    /// Button handler of Sign Out; cancels an attempt under way (no failure is shown for it).
    void SignOut();
    /// Asks the player to sign in: the leaderboard text for 0, the achievements text for anything else.
    void ShowSignInConfirmationPanel(int32_t id);
    /// Button handler of Achievements.
    void ShowAchievements();

private:
    engine::Routine WaitForSignIn();
    void ShowButtons(bool signedIn);

    engine::Handle<AuthenticationController> waitingOn; // the controller of the attempt under way
    uint64_t waitingFor = 0;                            // ... and that attempt's token
    engine::RoutineHandle signingIn;                    // the wait routine, while an attempt is under way
};

} // namespace game
