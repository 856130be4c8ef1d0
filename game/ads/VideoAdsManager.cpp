#include "game/ads/VideoAdsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "game/flow/GameManager.hpp"

namespace game {

namespace sa = sdk::secondaryads;

VideoAdsManager* VideoAdsManager::Instance() {
    return engine::Singleton<VideoAdsManager>::Get();
}
void VideoAdsManager::SetInstance(VideoAdsManager* manager) {
    engine::Singleton<VideoAdsManager>::Set(manager);
}

void VideoAdsManager::OnStart() {
    sa::Advertisement::AddListener(this);
    sa::Advertisement::Initialize(gameId, testMode);
}

void VideoAdsManager::OnDestroyed() {
    sa::Advertisement::RemoveListener(this);
}

bool VideoAdsManager::IsInterstitialReady() const {
    return sa::Advertisement::IsReady(InterstitialPlacementId);
}

bool VideoAdsManager::IsRewardedAdLoaded() const {
    return sa::Advertisement::IsReady(RewardedPlacementId);
}

void VideoAdsManager::ShowInterstitialAd() {
    // The front made both tests already; they are made again here.
    GameManager* gm = GameManager::Instance();
    if (gm != nullptr && sa::Advertisement::IsReady(InterstitialPlacementId) &&
        !gm->IsInterstitialLimitReached(false)) {
        sa::Advertisement::Show(InterstitialPlacementId);
    }
}

void VideoAdsManager::ShowRewardedVideo() {
    if (!sa::Advertisement::IsReady(RewardedPlacementId)) {
        return;
    }
    rewardedAsked = true; // counted when it starts: a show that fails costs the run nothing
    sa::Advertisement::Show(RewardedPlacementId);
}

void VideoAdsManager::OnAdsDidFinish(const std::string& placementId, sa::ShowResult result) {
    GameManager* gm = GameManager::Instance();
    if (placementId == RewardedPlacementId) {
        rewardedAsked = false;
    }
    switch (result) {
    case sa::ShowResult::Finished:
        if (placementId == RewardedPlacementId) {
            ticket.Pay();
            return;
        }
        if (placementId == InterstitialPlacementId && gm != nullptr) {
            gm->CountInterstitialImpression(false);
        }
        return;
    case sa::ShowResult::Skipped:
        if (placementId == InterstitialPlacementId && gm != nullptr) {
            gm->CountInterstitialImpression(false);
        }
        return;
    case sa::ShowResult::Failed:
        return;
    }
}

void VideoAdsManager::OnAdsReady(const std::string& /*placementId*/) {}
void VideoAdsManager::OnAdsDidError(const std::string& /*message*/) {}
void VideoAdsManager::OnAdsDidStart(const std::string& placementId) {
    if (placementId != RewardedPlacementId || !rewardedAsked) {
        return;
    }
    rewardedAsked = false;
    if (GameManager* gm = GameManager::Instance()) {
        ++gm->RewardedImpressionsShown; // counts whether or not the reward is earned
    }
    ticket = ContinueTicket::ForCurrentRun();
}

} // namespace game
