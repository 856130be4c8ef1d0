/*
 * Chooses what the leaderboard button opens from the game's stored signed-in flag first and the
 * client's own state second: the board, a silent sign-in followed by the board, or the menu's
 * sign-in question.
 */
#include "game/services/Leaderboard.hpp"

#include "game/flow/GameManager.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesClient.hpp"

namespace game {

using sdk::gameservice::GamesClient;

void Leaderboard::ShowLeaderboard() {
    LoadingPanel* loading = LoadingPanel::Instance();
    if (loading != nullptr) {
        loading->Show();
    }
    GameManager* manager = GameManager::Instance();
    if (manager != nullptr && manager->IsSignedIn()) {
        if (GamesClient::IsAuthenticated()) {
            GamesClient::ShowLeaderboardUI(GPGSIds::leaderboard_endless);
        } else {
            // The stored flag can be set while the client is not authenticated. True keeps this
            // attempt silent, and a failed one opens nothing. The callback captures nothing, so it
            // does not depend on this component still existing.
            GamesClient::Authenticate(true, [](bool success) {
                if (success) {
                    GamesClient::ShowLeaderboardUI(GPGSIds::leaderboard_endless);
                }
            });
        }
    } else if (manager != nullptr && manager->GameState() == GameManager::MENU) {
        if (MainMenuSignIn* menu = MainMenuSignIn::Instance()) {
            menu->ShowSignInConfirmationPanel(0);
        }
    }
    // At once: the overlay does not wait for the screen or the sign-in.
    if (loading != nullptr) {
        loading->Hide();
    }
}

} // namespace game
