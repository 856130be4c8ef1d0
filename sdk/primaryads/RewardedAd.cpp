/*
 * Loads an ad, shows it in AdOverlay and turns the overlay's `watchedToEnd` flag into a reward, a
 * close, or both. `state` and `loadNumber` are shared by the calls and the callbacks that arrive
 * later, so each load answer checks them again before acting. An ad must be loaded before each
 * show.
 */
#include "sdk/primaryads/RewardedAd.hpp"

#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/primaryads/AdLoading.hpp"

namespace sdk::primaryads {

void RewardedAd::LoadAd(const AdRequest& /*request*/) {
    std::shared_ptr<RewardedAd> self = weak_from_this().lock();
    if (state == State::Destroyed || self == nullptr) {
        return;
    }
    // Loading again gives up an ad that was already loaded: IsLoaded() is false until the new
    // answer fills.
    state = State::Loading;
    adkit::AdOverlay::PrepareAhead(); // the creative comes down with the advertisement
    const unsigned number = ++loadNumber;
    detail::AnswerLater(self, [number](RewardedAd& ad) {
        if (ad.state != State::Loading || ad.loadNumber != number) {
            return; // destroyed, shown or loaded again meanwhile
        }
        const detail::LoadOutcome outcome = detail::DrawLoadOutcome();
        if (outcome == detail::LoadOutcome::Filled) {
            ad.state = State::Loaded;
            ad.OnAdLoaded.Raise(ad, {});
        } else {
            // Set before the event, so a handler may call LoadAd right away without its Loading
            // being overwritten.
            ad.state = State::Failed;
            ad.OnAdFailedToLoad.Raise(ad,
                                      {outcome == detail::LoadOutcome::NoFill ? "No fill" : "Network error"});
        }
    });
}

void RewardedAd::Show() {
    std::shared_ptr<RewardedAd> self = weak_from_this().lock();
    if (state != State::Loaded || self == nullptr) {
        return;
    }
    // Comes before the failure roll, so a failed show uses up the ad too and a second Show does
    // nothing.
    state = State::Shown; // used up, as a real one is
    if (adkit::Chance::Roll(adkit::AdSettings::Current().primary.failShow)) {
        detail::Deliver(self,
                        [](RewardedAd& ad) { ad.OnAdFailedToShow.Raise(ad, {"The ad could not be shown"}); });
        return;
    }
    // The overlay keeps this callback until it closes; a weak pointer stops it from keeping a
    // dropped ad alive.
    std::weak_ptr<RewardedAd> weak = self;
    adkit::AdOverlay::Open(detail::Content(true, adUnitId), [weak](bool watchedToEnd) {
        if (std::shared_ptr<RewardedAd> ad = weak.lock()) {
            // Watched to the end: the reward comes first, then the close, as the real one does.
            detail::Deliver(ad, [watchedToEnd](RewardedAd& a) {
                // Destroy may have been called while the overlay was up; then neither reward nor
                // close is raised.
                if (a.state == State::Destroyed) {
                    return;
                }
                if (watchedToEnd) {
                    a.OnUserEarnedReward.Raise(a, Reward{"life", 1.0});
                }
                a.OnAdClosed.Raise(a, {});
            });
        }
    });
    detail::Deliver(self, [](RewardedAd& ad) {
        if (ad.state != State::Destroyed) {
            ad.OnAdOpening.Raise(ad, {});
        }
    });
}

void RewardedAd::Destroy() {
    state = State::Destroyed;
}

} // namespace sdk::primaryads
