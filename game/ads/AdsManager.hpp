#pragma once
// The front that chooses between the two ad networks. Until the networks are wired in, no
// advertisement is ever ready; tests can make a rewarded one ready.

#include "engine/Component.hpp"

namespace game {

class AdsManager final : public engine::Component {
public:
    /// Singleton accessor.
    static AdsManager* Instance();
    static void SetInstance(AdsManager* manager);

    void OnStart() override;

    /// Whether a rewarded advertisement is ready on either network.
    bool IsRewardedAdLoaded();
    /// Gives the networks a chance to show an interstitial (none yet).
    void ShowInterstitial();

    /// Makes the rewarded advertisement count as ready (tests and demos until the networks arrive).
    bool rewardedReadyForTesting = false;
    /// How many interstitials were asked for (tests).
    int interstitialRequests = 0;
};

} // namespace game
