#include "game/ads/AdsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Singleton.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/ads/VideoAdsManager.hpp"
#include "game/flow/GameManager.hpp"
#include "game/replay/ReplayDesk.hpp"

namespace game {

AdsManager* AdsManager::Instance() {
    return engine::Singleton<AdsManager>::Get();
}
void AdsManager::SetInstance(AdsManager* manager) {
    engine::Singleton<AdsManager>::Set(manager);
}

void AdsManager::OnStart() {
    KeepAcrossLoads();
}

void AdsManager::ShowInterstitial() {
    GameManager* gm = GameManager::Instance();
    if (gm == nullptr || gm->FirstTime()) {
        return; // no interstitial before the first run has ended
    }
    // The cap is asked only when the primary interstitial is loaded.
    GoogleAdsManager* google = GoogleAdsManager::Instance();
    if (google != nullptr && google->IsInterstitialReady() && !gm->IsInterstitialLimitReached(true)) {
        google->ShowInterstitialAd();
        return;
    }
    VideoAdsManager* video = VideoAdsManager::Instance();
    if (video != nullptr && video->IsInterstitialReady() && !gm->IsInterstitialLimitReached(false)) {
        video->ShowInterstitialAd();
    }
}

bool AdsManager::IsRewardedAdLoaded() {
    if (GoogleAdsManager* google = GoogleAdsManager::Instance();
        google != nullptr && google->IsRewardedAdLoaded()) {
        ShowAdModRewarded = true;
        return ReplayDesk::RewardedReady(true); // a replay answers as its run was answered
    }
    if (VideoAdsManager* video = VideoAdsManager::Instance();
        video != nullptr && video->IsRewardedAdLoaded()) {
        ShowAdModRewarded = false;
        return ReplayDesk::RewardedReady(true);
    }
    return ReplayDesk::RewardedReady(false);
}

void AdsManager::ShowRewardedAd() {
    if (ReplayDesk::PlaysRewarded()) {
        return; // a replay shows what its run was shown
    }
    // No fallback here: the network recorded at game over serves, or nothing does.
    if (ShowAdModRewarded) {
        if (GoogleAdsManager* google = GoogleAdsManager::Instance()) {
            google->ShowRewardedAd();
        }
    } else if (VideoAdsManager* video = VideoAdsManager::Instance()) {
        video->ShowRewardedVideo();
    }
}

} // namespace game
