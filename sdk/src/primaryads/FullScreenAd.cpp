/*
 * Takes an interstitial or rewarded ad through its states: LoadAd leads to Loading and then Loaded
 * or Failed, and Show uses up a loaded ad. Answers and events arrive later on the main thread
 * through weak pointers, so an ad dropped meanwhile hears nothing. The ad must be owned by a
 * shared_ptr, or LoadAd and Show return without doing anything.
 */
#include "sdk/primaryads/FullScreenAd.hpp"

#include "primaryads/AdLoading.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/RewardedAd.hpp"

namespace sdk::primaryads {

template <class Ad> void FullScreenAd<Ad>::LoadAd(const AdRequest& /*request*/) {
    std::shared_ptr<Ad> self = this->weak_from_this().lock();
    if (state == State::Destroyed || self == nullptr) {
        return;
    }
    state = State::Loading;
    adkit::AdOverlay::PrepareAhead(); // the creative comes down with the advertisement
    // Ties the answer to this load: after two calls in a row the first answer carries 1 while
    // loadNumber is 2, so only the second counts.
    const unsigned number = ++loadNumber;
    detail::AnswerLater(self, [number](Ad& ad) {
        FullScreenAd& base = ad;
        if (base.state != State::Loading || base.loadNumber != number) {
            return; // destroyed, shown or loaded again meanwhile
        }
        const detail::LoadOutcome outcome = detail::DrawLoadOutcome();
        if (outcome == detail::LoadOutcome::Filled) {
            // Set before the event, so a handler can call Show at once.
            base.state = State::Loaded;
            ad.OnAdLoaded.Raise(ad, {});
        } else {
            base.state = State::Failed;
            ad.OnAdFailedToLoad.Raise(ad,
                                      {outcome == detail::LoadOutcome::NoFill ? "No fill" : "Network error"});
        }
    });
}

template <class Ad>
template <class F>
void FullScreenAd<Ad>::Deliver(const std::shared_ptr<Ad>& self, F event) {
    detail::Deliver(self, [event](Ad& ad) {
        // Checked when the event runs, not when it is queued, so an ad destroyed in between stays
        // silent.
        if (static_cast<FullScreenAd&>(ad).state != State::Destroyed) {
            event(ad);
        }
    });
}

template <class Ad> void FullScreenAd<Ad>::Show() {
    std::shared_ptr<Ad> self = this->weak_from_this().lock();
    if (state != State::Loaded || self == nullptr) {
        return;
    }
    // Set before the roll, so a failed show uses up the ad too and LoadAd is needed again.
    state = State::Shown; // used up, as a real one is
    if (adkit::Chance::Roll(adkit::AdSettings::Current().primary.failShow)) {
        Deliver(self, [](Ad& ad) { ad.OnAdFailedToShow.Raise(ad, {"The ad could not be shown"}); });
        return;
    }
    std::weak_ptr<Ad> weak = self;
    adkit::AdOverlay::Open(detail::Content(rewarded, adUnitId), [weak](bool watchedToEnd) {
        if (std::shared_ptr<Ad> ad = weak.lock()) {
            Deliver(ad, [watchedToEnd](Ad& a) {
                static_cast<FullScreenAd&>(a).Closing(watchedToEnd);
                a.OnAdClosed.Raise(a, {});
            });
        }
    });
    Deliver(self, [](Ad& ad) { ad.OnAdOpening.Raise(ad, {}); });
}

// The template bodies are in this source file, so each ad type needs its instantiation here to
// link.
template class FullScreenAd<InterstitialAd>;
template class FullScreenAd<RewardedAd>;

} // namespace sdk::primaryads
