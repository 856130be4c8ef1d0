#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

#include <cstdint>
#include <vector>

namespace game {

/// Starts the games-service client and runs the sign-in attempts of the main menu. It sits on the
/// game manager's object, so it lives as long as the game and the menu always finds a live one.
class AuthenticationController final : public engine::Component {
public:
    /// The live controller, or null (cached; found again when it is gone).
    static AuthenticationController* Instance();
    /// Replaces the cached controller.
    static void SetInstance(AuthenticationController* controller);

    /// Objects that use the client from their creation (the achievements manager's): kept inactive in
    /// the scene and made active once the client is started, so their creation finds it started.
    std::vector<engine::Handle<engine::GameObject>> StartAfterClient;

    /// Starts the client: configuration (server authorisation code without forced refresh, saved
    /// games), debug log off, initialise, activate. Then activates StartAfterClient. No sign-in.
    void OnStart() override;

    /// A sign-in attempt: finishes at once with success when the player is already authenticated (no
    /// grant, no upload); otherwise asks the service, interactively when `withInfoPanel` is true.
    void SignInPlayGames(bool withInfoPanel);
    /// Signs out of the service and stores the signed-out flag. A finished attempt's state is kept; one
    /// still waiting for its answer is cancelled (it has finished, without success) and its answer
    /// ignored.
    void SignOut();
    /// Prepares a new attempt: not finished yet.
    void ResetSignInStatus() { isSigningIn = false; }
    /// True once the current attempt has finished, whatever its result.
    bool IsSigningIn() const { return isSigningIn; }
    /// Result of the last finished attempt: true when the player is signed in.
    bool SignInStatus() const { return signInStatus; }
    /// The current attempt's token: each attempt gets a new one, and a sign-out too, so a waiter can
    /// tell that the attempt it waits on has been taken over.
    uint64_t CurrentAttempt() const { return attempt; }

    /// The attempt's answer: on success stores the signed-in flag, grants the sign-in achievement and
    /// uploads the stored high score; in every case the attempt has finished with `success`, also when
    /// something of that cannot be stored (a warning line names it). Only the current attempt's answer
    /// reaches it.
    void SignInCallback(bool success);

private:
    bool isSigningIn = false;
    bool signInStatus = false;
    uint64_t attempt = 0;
};

} // namespace game
