#include "game/services/AuthenticationController.hpp"

#include "engine/core/Singleton.hpp"
#include "game/flow/GameManager.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesClient.hpp"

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
    if (GamesClient::IsAuthenticated()) {
        isSigningIn = true;
        signInStatus = true;
        return;
    }
    // The answer may come after this controller is gone; a weak handle keeps that safe.
    GamesClient::Authenticate(!withInfoPanel,
                              [self = engine::Handle<AuthenticationController>(this)](bool success) {
                                  if (AuthenticationController* c = self.Get()) {
                                      c->SignInCallback(success);
                                  }
                              });
}

void AuthenticationController::SignInCallback(bool success) {
    if (success) {
        if (GameManager* manager = GameManager::Instance()) {
            manager->SetIsSignedIn(true);
        }
        if (AchievementsManager* achievements = AchievementsManager::Instance()) {
            achievements->GrantAchievement(GPGSIds::achievement_a_registered_box_catcher);
            achievements->UpLoadScore();
        }
    }
    isSigningIn = true;
    signInStatus = success;
}

void AuthenticationController::SignOut() {
    GamesClient::SignOut();
    if (GameManager* manager = GameManager::Instance()) {
        manager->SetIsSignedIn(false);
    }
}

} // namespace game
