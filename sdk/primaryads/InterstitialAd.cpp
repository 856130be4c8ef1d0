/*
 * Takes one ad through loading, showing and closing, with `state` deciding which calls and late
 * answers still count. A load's answer comes back through AnswerLater and turns Loading into
 * Loaded or Failed. Show accepts only Loaded, hands the screen to AdOverlay, and passes its events
 * to Deliver instead of raising them on the spot.
 */
#include "sdk/primaryads/InterstitialAd.hpp"

#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/primaryads/AdLoading.hpp"

namespace sdk::primaryads {

void InterstitialAd::LoadAd(const AdRequest& /*request*/) {
    std::shared_ptr<InterstitialAd> self = weak_from_this().lock();
    if (state == State::Destroyed || self == nullptr) {
        return;
    }
    state = State::Loading;
    adkit::AdOverlay::PrepareAhead(); // the creative comes down with the advertisement
    // After two quick loads the state is Loading for both answers, so only the number tells them
    // apart: the first carries 1, finds loadNumber at 2 and is dropped.
    const unsigned number = ++loadNumber;
    detail::AnswerLater(self, [number](InterstitialAd& ad) {
        if (ad.state != State::Loading || ad.loadNumber != number) {
            return; // destroyed, shown or loaded again meanwhile
        }
        const detail::LoadOutcome outcome = detail::DrawLoadOutcome();
        if (outcome == detail::LoadOutcome::Filled) {
            // Set before the event, so a handler that calls Show at once finds the ad loaded.
            ad.state = State::Loaded;
            ad.OnAdLoaded.Raise(ad, {});
        } else {
            ad.state = State::Failed;
            ad.OnAdFailedToLoad.Raise(ad,
                                      {outcome == detail::LoadOutcome::NoFill ? "No fill" : "Network error"});
        }
    });
}

void InterstitialAd::Show() {
    std::shared_ptr<InterstitialAd> self = weak_from_this().lock();
    if (state != State::Loaded || self == nullptr) {
        return;
    }
    state = State::Shown; // used up, as a real one is
    if (adkit::Chance::Roll(adkit::AdSettings::Current().primary.failShow)) {
        detail::Deliver(
            self, [](InterstitialAd& ad) { ad.OnAdFailedToShow.Raise(ad, {"The ad could not be shown"}); });
        return;
    }
    std::weak_ptr<InterstitialAd> weak = self;
    adkit::AdOverlay::Open(detail::Content(false, adUnitId), [weak](bool) {
        if (std::shared_ptr<InterstitialAd> ad = weak.lock()) {
            detail::Deliver(ad, [](InterstitialAd& a) {
                if (a.state != State::Destroyed) {
                    a.OnAdClosed.Raise(a, {});
                }
            });
        }
    });
    detail::Deliver(self, [](InterstitialAd& ad) {
        if (ad.state != State::Destroyed) {
            ad.OnAdOpening.Raise(ad, {});
        }
    });
}

void InterstitialAd::Destroy() {
    // Final: LoadAd and Show both return early from here on, and a load's pending answer fails its
    // state check.
    state = State::Destroyed;
}

} // namespace sdk::primaryads
