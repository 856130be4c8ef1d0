#pragma once
// A rewarded advertisement of the primary network (stand-in) for one ad unit. Create it with
// std::make_shared. It pays (OnUserEarnedReward) only when watched to its end; OnAdClosed follows
// in every case. After a show it is used up: make a new one for the next.

#include "sdk/primaryads/FullScreenAd.hpp"

#include <string>

namespace sdk::primaryads {

/// An advertisement in the longer rewarded format.
class RewardedAd final : public FullScreenAd<RewardedAd> {
public:
    /// An advertisement for `adUnitId`, not yet loaded.
    explicit RewardedAd(std::string adUnitId) : FullScreenAd(std::move(adUnitId), true) {}

    /// Watched to its end: pays one "life", just before OnAdClosed.
    Event<RewardedAd, Reward> OnUserEarnedReward;

private:
    // Watched to the end: the reward comes first, then the close, as the real one does.
    void Closing(bool watchedToEnd) override {
        if (watchedToEnd) {
            OnUserEarnedReward.Raise(*this, Reward{"life", 1.0});
        }
    }
};

} // namespace sdk::primaryads
