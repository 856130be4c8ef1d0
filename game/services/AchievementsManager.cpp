/*
 * Passes achievements and the high score on to the games service, with the device's preferences as
 * the lasting record. Two conditions decide what is sent: the game manager must say the player is
 * signed in, and the games client must be authenticated. If only the first holds, score uploads,
 * the achievements screen and the replay at creation try a silent sign-in and carry on in its
 * callback. Granting an achievement does not wait for one: it stores the achievement, and a later
 * replay reports it.
 */
#include "game/services/AchievementsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Prefs.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesClient.hpp"

#include <cstdio>
#include <optional>

namespace game {

using sdk::gameservice::GamesClient;

// The identifiers double as preference keys. GrantAchievement accepts any identifier, but one that
// is not listed here is stored and never replayed.
const std::array<const char*, 8> AchievementsManager::ReplayList = {
    GPGSIds::achievement_100000_club,       GPGSIds::achievement_a_registered_box_catcher,
    GPGSIds::achievement_back_to_work,      GPGSIds::achievement_box_catch_king,
    GPGSIds::achievement_box_collector_pro, GPGSIds::achievement_hall_of_fame,
    GPGSIds::achievement_this_is_too_easy,  GPGSIds::achievement_zero_hero,
};

AchievementsManager* AchievementsManager::Instance() {
    return engine::Singleton<AchievementsManager>::Get();
}

void AchievementsManager::SetInstance(AchievementsManager* manager) {
    engine::Singleton<AchievementsManager>::Set(manager);
}

// With no game manager the player counts as signed out, so nothing is sent.
bool AchievementsManager::SignedIn() {
    GameManager* manager = GameManager::Instance();
    return manager != nullptr && manager->IsSignedIn();
}

// Runs once per creation and reads the game manager's sign-in state at that moment; a player who
// signs in later gets no replay from here.
void AchievementsManager::OnCreated() {
    if (!SignedIn()) {
        return;
    }
    if (LocalUserAuthenticated()) {
        ReplayAndReport();
        return;
    }
    // The answer may come after this manager is gone; a weak handle keeps that safe.
    AuthenticateSilently([self = engine::Handle<AchievementsManager>(this)](bool success) {
        if (success && self) {
            self->ReplayAndReport();
        }
    });
}

void AchievementsManager::OnStart() {
    KeepAcrossLoads();
}

// Expects an authenticated client. The presence of a key marks an achievement as earned, whatever
// its value. Going through GrantAchievement stores the same key again, which changes nothing for a
// key that already holds 1. With no stored high score, no score is reported.
void AchievementsManager::ReplayAndReport() {
    const engine::Preferences& prefs = Prefs();
    for (const char* id : ReplayList) {
        if (prefs.HasKey(id)) {
            GrantAchievement(id);
        }
    }
    if (const std::optional<int64_t> stored = ScoreManager::ReadStoredHighScore()) {
        ReportScore(*stored, GPGSIds::leaderboard_endless);
    }
}

void AchievementsManager::GrantAchievement(const std::string& id) {
    // Checked first, so that neither the service nor the preferences see an empty key.
    if (id.empty()) {
        std::fprintf(stderr, "cratefall: an achievement without identifier was granted; ignored\n");
        return;
    }
    if (SignedIn() && LocalUserAuthenticated()) {
        ReportProgress(id, 100.0);
    }
    // Remembered in every case, so an achievement earned while signed out is reported later.
    Prefs().TrySetInt(id, 1);
}

void AchievementsManager::UpLoadScore() {
    if (!SignedIn()) {
        const GameManager* manager = GameManager::Instance();
        // Only the main menu asks; a game over never interrupts the player with it.
        if (manager != nullptr && manager->GameState() == GameManager::MENU) {
            ShowSignInConfirmationPanel(1);
        }
        return;
    }
    ReportStoredHighScore();
}

// The score is read before the sign-in and copied into the callback. A higher one stored while the
// answer is pending is not part of this upload and needs another call.
void AchievementsManager::ReportStoredHighScore() {
    const std::optional<int64_t> stored = ScoreManager::ReadStoredHighScore();
    if (!stored) {
        return;
    }
    const int64_t value = *stored;
    if (LocalUserAuthenticated()) {
        ReportScore(value, GPGSIds::leaderboard_endless);
        return;
    }
    AuthenticateSilently([self = engine::Handle<AchievementsManager>(this), value](bool success) {
        if (success && self) {
            self->ReportScore(value, GPGSIds::leaderboard_endless);
        }
    });
}

// The loading panel is fetched once, so the panel that was shown is also the one hidden, and each
// use allows for there being none.
void AchievementsManager::ShowAchievements() {
    LoadingPanel* loading = LoadingPanel::Instance();
    if (loading != nullptr) {
        loading->Show();
    }
    if (SignedIn()) {
        if (LocalUserAuthenticated()) {
            GamesClient::ShowAchievementsUI();
        } else {
            // Captures nothing and calls a static function, so unlike the other callbacks it needs
            // no handle to this manager. A failed sign-in opens no screen.
            AuthenticateSilently([](bool success) {
                if (success) {
                    GamesClient::ShowAchievementsUI();
                }
            });
        }
    } else if (const GameManager* manager = GameManager::Instance();
               manager != nullptr && manager->GameState() == GameManager::MENU) {
        ShowSignInConfirmationPanel(1);
    }
    // At once: the overlay does not wait for the screen or the sign-in.
    if (loading != nullptr) {
        loading->Hide();
    }
}

bool AchievementsManager::LocalUserAuthenticated() {
    return GamesClient::IsAuthenticated();
}

void AchievementsManager::AuthenticateSilently(std::function<void(bool success)> onResult) {
    GamesClient::Authenticate(true, std::move(onResult));
}

// A failed report goes unnoticed, but the key stored by GrantAchievement remains, so a listed
// achievement is sent again at the next signed-in creation.
void AchievementsManager::ReportProgress(const std::string& id, double percent) {
    GamesClient::ReportProgress(id, percent, [](bool) {});
}

void AchievementsManager::ReportScore(int64_t value, const char* leaderboard) {
    GamesClient::ReportScore(value, leaderboard, [](bool) {});
}

// Does nothing when no main menu is present to show the panel.
void AchievementsManager::ShowSignInConfirmationPanel(int32_t textId) {
    if (MainMenuSignIn* menu = MainMenuSignIn::Instance()) {
        menu->ShowSignInConfirmationPanel(textId);
    }
}

} // namespace game
