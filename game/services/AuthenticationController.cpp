#include "game/services/AuthenticationController.hpp"

#include "engine/core/Singleton.hpp"
#include "game/flow/GameManager.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesClient.hpp"

#include <cstdio>
#include <exception>

namespace game {

using sdk::gameservice::GamesClient;

AuthenticationController* AuthenticationController::Instance() {
    return engine::Singleton<AuthenticationController>::Get();
}

void AuthenticationController::SetInstance(AuthenticationController* controller) {
    engine::Singleton<AuthenticationController>::Set(controller);
}

void AuthenticationController::OnStart() {
    // The game asks for a server code and saved games as its registration expects; it uses neither.
    const sdk::gameservice::ClientConfiguration config = sdk::gameservice::ClientConfigurationBuilder()
                                                             .RequestServerAuthCode(false)
                                                             .EnableSavedGames()
                                                             .Build();
    GamesClient::SetDebugLogEnabled(false);
    GamesClient::InitializeInstance(config);
    GamesClient::Activate();
    for (const engine::Handle<engine::GameObject>& h : StartAfterClient) {
        if (engine::GameObject* o = h.Get()) {
            o->SetActive(true);
        }
    }
}

void AuthenticationController::SignInPlayGames(bool withInfoPanel) {
    const uint64_t token = ++attempt;
    if (GamesClient::IsAuthenticated()) {
        isSigningIn = true;
        signInStatus = true;
        return;
    }
    // The answer may come after this controller is gone (a weak handle keeps that safe), or after a
    // newer attempt or a sign-out took this one's place: then it is not this attempt's to end.
    GamesClient::Authenticate(
        !withInfoPanel, [self = engine::Handle<AuthenticationController>(this), token](bool success) {
            if (AuthenticationController* c = self.Get(); c != nullptr && c->attempt == token) {
                c->SignInCallback(success);
            }
        });
}

void AuthenticationController::SignInCallback(bool success) {
    // Finished first, whatever fails below: the menu stays covered until it is.
    isSigningIn = true;
    signInStatus = success;
    if (!success) {
        return;
    }
    try {
        bool flagStored = false;
        if (GameManager* manager = GameManager::Instance()) {
            manager->SetIsSignedIn(true); // a flag that cannot be stored says so on stderr
            flagStored = manager->IsSignedIn();
        }
        if (AchievementsManager* achievements = AchievementsManager::Instance()) {
            achievements->GrantAchievement(GPGSIds::achievement_a_registered_box_catcher);
            // Without the stored flag the upload would only ask this signed-in player to sign in.
            if (flagStored) {
                achievements->UpLoadScore();
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the sign-in goes on without it\n", e.what());
    }
}

void AuthenticationController::SignOut() {
    ++attempt; // an answer still on its way belongs to an attempt the player has left
    if (!isSigningIn) {
        isSigningIn = true; // whoever waits on it is not left waiting
        signInStatus = false;
    }
    GamesClient::SignOut();
    if (GameManager* manager = GameManager::Instance()) {
        manager->SetIsSignedIn(false);
    }
}

} // namespace game
