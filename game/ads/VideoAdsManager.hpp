#pragma once
// Drives the secondary ad network: starts its SDK, answers whether each placement is ready,
// shows a placement when the front asks and acts on the SDK's report of how a show ended.

#include "engine/core/Component.hpp"
#include "game/ads/ContinueTicket.hpp"
#include "sdk/secondaryads/Advertisement.hpp"

#include <string>

namespace game {

class VideoAdsManager final : public engine::Component, public sdk::secondaryads::IAdsListener {
public:
    /// Singleton accessor.
    static VideoAdsManager* Instance();
    static void SetInstance(VideoAdsManager* manager);

    std::string gameId = "3956127"; ///< the game at the network (a setting)
    std::string InterstitialPlacementId = "interstitialAdTolvane";
    std::string RewardedPlacementId = "rewardedadtolvane";
    bool testMode = true; ///< the network serves test advertisements

    /// True when the SDK reports the interstitial placement ready.
    bool IsInterstitialReady() const;
    /// True when the SDK reports the rewarded placement ready.
    bool IsRewardedAdLoaded() const;
    /// Shows the interstitial placement when ready and within the cap.
    void ShowInterstitialAd();
    /// Shows the rewarded placement when ready; it counts into the run once it starts.
    void ShowRewardedVideo();

    /// Registers as the SDK's listener and starts the SDK.
    void OnStart() override;
    void OnDestroyed() override;

    void OnAdsReady(const std::string& placementId) override;
    void OnAdsDidError(const std::string& message) override;
    void OnAdsDidStart(const std::string& placementId) override;
    void OnAdsDidFinish(const std::string& placementId, sdk::secondaryads::ShowResult result) override;

private:
    ContinueTicket ticket;      // the run the rewarded advertisement on screen was shown for
    bool rewardedAsked = false; // a rewarded show was asked for and has neither started nor failed
};

} // namespace game
