#include "game/ads/PlayRewarded.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/flow/GameManager.hpp"

namespace game {

void PlayRewarded::PlayRewardedAd(int32_t /*id*/) {
    // Only a run that is over can be continued: an advertisement started in play would use up one
    // of the run's continues and pay nothing.
    if (const GameManager* gm = GameManager::Instance();
        gm != nullptr && (gm->GameState() == GameManager::INGAME || gm->GameState() == GameManager::PAUSE)) {
        return;
    }
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowRewardedAd();
    }
}

} // namespace game
