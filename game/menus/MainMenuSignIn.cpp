#include "game/menus/MainMenuSignIn.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/ui/Label.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"

namespace game {

namespace {
bool FlagSignedIn() {
    GameManager* manager = GameManager::Instance();
    return manager != nullptr && manager->IsSignedIn();
}

void SetActive(const engine::Handle<engine::GameObject>& h, bool active) {
    if (engine::GameObject* o = h.Get()) {
        o->SetActive(active);
    }
}
} // namespace

MainMenuSignIn* MainMenuSignIn::Instance() {
    return engine::Singleton<MainMenuSignIn>::Get();
}

void MainMenuSignIn::SetInstance(MainMenuSignIn* piece) {
    engine::Singleton<MainMenuSignIn>::Set(piece);
}

void MainMenuSignIn::OnCreated() {
    if (FlagSignedIn()) {
        ShowButtons(true);
        WithInfoPanel = false;
        StartRoutine(WaitForSignIn());
    } else {
        ShowButtons(false);
    }
}

void MainMenuSignIn::ShowButtons(bool signedIn) {
    SetActive(SignInButton, !signedIn);
    SetActive(SignOutButton, signedIn);
}

void MainMenuSignIn::PlayGamesSignIn(bool withInfoPanel) {
    WithInfoPanel = withInfoPanel;
    StartRoutine(WaitForSignIn());
}

engine::Routine MainMenuSignIn::WaitForSignIn() {
    if (LoadingPanel* loading = LoadingPanel::Instance()) {
        loading->Show();
    }
    AuthenticationController* controller = AuthenticationController::Instance();
    if (controller == nullptr) {
        if (LoadingPanel* loading = LoadingPanel::Instance()) {
            loading->Hide();
        }
        co_return; // no client to ask
    }
    waitingOn = controller;
    controller->ResetSignInStatus();
    SetActive(SignInConfirmationPanel, false);
    controller->SignInPlayGames(WithInfoPanel);
    // Every attempt ends: the client reports a failure when the service does not answer in time.
    // The condition captures only `this`: the routine runs on this component and stops with it.
    co_await engine::WaitWhile([this] {
        const AuthenticationController* c = waitingOn.Get();
        return c != nullptr && !c->IsSigningIn();
    });
    const AuthenticationController* c = waitingOn.Get();
    if (c != nullptr && c->SignInStatus()) {
        ShowButtons(true);
    } else {
        ShowButtons(FlagSignedIn());
        if (WithInfoPanel) {
            if (InformationPanel* info = InformationPanel::Instance()) {
                info->SetText(SIGNINFAILED);
                info->Show();
            }
        }
    }
    if (LoadingPanel* loading = LoadingPanel::Instance()) {
        loading->Hide();
    }
}

void MainMenuSignIn::SignOut() {
    if (AuthenticationController* controller = AuthenticationController::Instance()) {
        controller->SignOut();
    }
    ShowButtons(false);
}

void MainMenuSignIn::ShowSignInConfirmationPanel(int32_t id) {
    if (engine::Label* text = SignInConfirmationText.Get()) {
        text->text = id == 0 ? LEADERBOARDTEXT : ACHIEVEMENTSTEXT;
    }
    SetActive(SignInConfirmationPanel, true);
}

void MainMenuSignIn::ShowAchievements() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->ShowAchievements();
    }
}

} // namespace game
