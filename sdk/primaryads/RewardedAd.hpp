#pragma once
// A rewarded advertisement of the primary network (stand-in) for one ad unit. Create it with
// std::make_shared. It pays (OnUserEarnedReward) only when watched to its end; OnAdClosed follows
// in every case. After a show it is used up: make a new one for the next.

#include "sdk/primaryads/AdEvents.hpp"
#include "sdk/primaryads/AdRequest.hpp"

#include <memory>
#include <string>

namespace sdk::primaryads {

class RewardedAd final : public std::enable_shared_from_this<RewardedAd> {
public:
    explicit RewardedAd(std::string adUnitId) : adUnitId(std::move(adUnitId)) {}
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    Event<RewardedAd, EventArgs> OnAdLoaded;
    Event<RewardedAd, AdErrorEventArgs> OnAdFailedToLoad;
    Event<RewardedAd, EventArgs> OnAdOpening;
    Event<RewardedAd, AdErrorEventArgs> OnAdFailedToShow;
    Event<RewardedAd, Reward> OnUserEarnedReward;
    Event<RewardedAd, EventArgs> OnAdClosed;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return state == State::Loaded; }
    /// Covers the screen with the advertisement when loaded; otherwise nothing happens.
    void Show();
    void Destroy();
    const std::string& AdUnitId() const { return adUnitId; }

private:
    enum class State { Created, Loading, Loaded, Shown, Failed, Destroyed };
    std::string adUnitId;
    State state = State::Created;
    unsigned loadNumber = 0;
};

} // namespace sdk::primaryads
