#include "game/menus/MainMenuSignIn.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"

#include <cstdio>
#include <exception>

namespace game {

namespace {
bool FlagSignedIn() {
    GameManager* manager = GameManager::Instance();
    try {
        return manager != nullptr && manager->IsSignedIn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the menu takes the player for signed out\n", e.what());
        return false;
    }
}

void HideLoading() {
    if (LoadingPanel* loading = LoadingPanel::Instance()) {
        loading->Hide();
    }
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
        signingIn = StartRoutine(WaitForSignIn());
    } else {
        ShowButtons(false);
    }
}

void MainMenuSignIn::ShowButtons(bool signedIn) {
    SetActive(SignInButton, !signedIn);
    SetActive(SignOutButton, signedIn);
}

void MainMenuSignIn::PlayGamesSignIn(bool withInfoPanel) {
    if (signingIn.Running()) {
        return; // one attempt at a time: a second press would open a second service screen
    }
    WithInfoPanel = withInfoPanel;
    signingIn = StartRoutine(WaitForSignIn());
}

engine::Routine MainMenuSignIn::WaitForSignIn() {
    if (LoadingPanel* loading = LoadingPanel::Instance()) {
        loading->Show();
    }
    AuthenticationController* controller = AuthenticationController::Instance();
    if (controller == nullptr) {
        HideLoading();
        co_return; // no client to ask
    }
    waitingOn = controller;
    controller->ResetSignInStatus();
    SetActive(SignInConfirmationPanel, false);
    controller->SignInPlayGames(WithInfoPanel);
    waitingFor = controller->CurrentAttempt();
    // Every attempt ends: the client reports a failure when the service does not answer in time, and
    // an attempt taken over (a sign-out) ends the wait too. The condition captures only `this`: the
    // routine runs on this component and stops with it.
    co_await engine::WaitWhile([this] {
        const AuthenticationController* c = waitingOn.Get();
        return c != nullptr && c->CurrentAttempt() == waitingFor && !c->IsSigningIn();
    });
    const AuthenticationController* c = waitingOn.Get();
    const bool ours = c != nullptr && c->CurrentAttempt() == waitingFor;
    if (ours && c->SignInStatus()) {
        ShowButtons(true);
    } else {
        ShowButtons(FlagSignedIn());
        if (WithInfoPanel && ours) {
            if (InformationPanel* info = InformationPanel::Instance()) {
                info->SetText(engine::Tr(SIGNINFAILED));
                info->Show();
            }
        }
    }
    HideLoading();
}

void MainMenuSignIn::SignOut() {
    if (signingIn.Running()) {
        StopRoutine(signingIn); // the attempt is cancelled below; nothing of it is shown
        HideLoading();
    }
    if (AuthenticationController* controller = AuthenticationController::Instance()) {
        controller->SignOut();
    }
    ShowButtons(false);
}

void MainMenuSignIn::ShowSignInConfirmationPanel(int32_t id) {
    if (engine::Label* text = SignInConfirmationText.Get()) {
        text->text = engine::Tr(id == 0 ? LEADERBOARDTEXT : ACHIEVEMENTSTEXT);
    }
    SetActive(SignInConfirmationPanel, true);
}

void MainMenuSignIn::ShowAchievements() {
    if (AchievementsManager* achievements = AchievementsManager::Instance()) {
        achievements->ShowAchievements();
    }
}

} // namespace game
