/*
 * Signs the built-in player in through the menu's own controls, one small step per call. Step is a
 * state machine meant to run once a frame: phase and giveUpAt carry the progress between calls,
 * and input goes out as clicks on controls found by name in the loaded scenes. A true result means
 * sign-in still holds the player's attention, false that the caller may go on. Done is final,
 * since no branch leaves it.
 */
#include "game/autoplay/AutoSignIn.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/services/AuthenticationController.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

namespace game {

namespace {
// Counted anew from each click that moves the phase on: Sign In clicked at 100 s sets the limit to
// 130 s, and a confirm at 110 s moves it to 140 s.
constexpr double Patience = 30.0; // seconds of real time for any one step

// A hidden match does not end the search; the next root is tried. Within one root only the match
// FindInSubtree returns is tested.
engine::GameObject* FindShown(std::string_view name) {
    for (engine::Scene* s : engine::Engine::Current().Scenes().Loaded()) {
        for (const auto& root : s->Roots()) {
            if (engine::GameObject* found = root->FindInSubtree(name);
                found != nullptr && found->ActiveInHierarchy()) {
                return found;
            }
        }
    }
    return nullptr;
}

// A missing panel counts as not shown, so it cannot hold up the sign-in.
bool LoadingShown() {
    const LoadingPanel* loading = LoadingPanel::Instance();
    const engine::GameObject* pan = loading != nullptr ? loading->LoadingPan.Get() : nullptr;
    return pan != nullptr && pan->ActiveInHierarchy();
}
} // namespace

bool AutoSignIn::Step() {
    const double now = engine::Time::RealTime();
    engine::Input& input = engine::Engine::Current().GetInput();
    switch (phase) {
    case Phase::Start: {
        if (!sdk::gameservice::GamesService::Running() || FindShown(ui::SignOutButton) != nullptr) {
            phase = Phase::Done; // no service to sign in to, or signed in before: nothing to do
            return false;
        }
        engine::GameObject* button = FindShown(ui::SignInButton);
        // The phase stays Start, so the next call tries again while the caller is free to go on.
        if (button == nullptr || !engine::Input::Reachable(*button)) {
            return false; // not this menu's moment (or no sign-in here)
        }
        input.ClickControl(*button);
        phase = Phase::Pressed;
        giveUpAt = now + Patience;
        return true;
    }
    case Phase::Pressed:
        if (sdk::gameservice::SignInScreen* screen = sdk::gameservice::SignInScreen::Showing()) {
            if (engine::GameObject* confirm =
                    screen->Object().FindInSubtree(sdk::gameservice::SignInScreen::ConfirmButtonName)) {
                input.ClickControl(*confirm); // the name the service offers
                phase = Phase::Confirmed;
                giveUpAt = now + Patience;
            }
            return true;
        }
        // A true IsSigningIn() is taken as the attempt being over, here and in the Confirmed
        // phase.
        if (const AuthenticationController* c = AuthenticationController::Instance();
            (c == nullptr || c->IsSigningIn()) && !LoadingShown()) {
            phase = Phase::Done; // the attempt ended without a screen
        } else if (now > giveUpAt) {
            phase = Phase::Done;
        }
        return phase != Phase::Done;
    case Phase::Confirmed: {
        const AuthenticationController* controller = AuthenticationController::Instance();
        const bool finished = controller == nullptr || controller->IsSigningIn();
        // Tested before the finish below, or Done would be reached with the message still open.
        if (engine::GameObject* info = FindShown(ui::InformationOverlay); finished && info != nullptr) {
            if (engine::GameObject* ok = info->FindInSubtree(ui::CloseButton)) {
                input.ClickControl(*ok); // read the failure, close it and play on
            }
            return true;
        }
        if ((finished && !LoadingShown()) || now > giveUpAt) {
            phase = Phase::Done;
            return false;
        }
        return true;
    }
    case Phase::Done:
        return false;
    }
    return false;
}

std::string AutoSignIn::SummaryPart() {
    const auto summary = sdk::gameservice::GamesService::Summarize(GPGSIds::leaderboard_endless);
    return ", achievements " + std::to_string(summary.unlocked) + ", service best " +
           (summary.best ? engine::Locale::FormatN0(*summary.best) : std::string("none"));
}

} // namespace game
