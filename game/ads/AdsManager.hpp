#pragma once
// The front the rest of the game calls for advertisements. It chooses the network for each
// request: the primary network first, the secondary one as the fallback; interstitials only
// within each network's cap and never before the first run has ended.

#include "engine/core/Component.hpp"

#include <cstdint>

namespace game {

class AdsManager final : public engine::Component {
public:
    /// Singleton accessor.
    static AdsManager* Instance();
    static void SetInstance(AdsManager* manager);

    /// Which network serves the next rewarded advertisement: true primary, false secondary.
    /// Written only by IsRewardedAdLoaded.
    bool ShowAdModRewarded = false;
    /// A status number callers may set and read; nothing in the game uses it.
    int32_t ProcessStatus = 0;

    void OnStart() override;

    /// Gives the networks a chance to show an interstitial (may show nothing).
    void ShowInterstitial();
    /// Whether a rewarded advertisement is ready on either network; records which one will serve it.
    bool IsRewardedAdLoaded();
    /// Shows the rewarded advertisement of the network recorded at the last IsRewardedAdLoaded.
    void ShowRewardedAd();
};

} // namespace game
