#include "game/ads/PlayRewarded.hpp"

#include "game/ads/AdsManager.hpp"

namespace game {

void PlayRewarded::PlayRewardedAd(int32_t /*id*/) {
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowRewardedAd();
    }
}

} // namespace game
