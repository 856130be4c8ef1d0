#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/primaryads/AdLoading.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// What the primary network's two kinds of advertisement share: loading on the worker thread and
// handing answers back on the main thread. Private to this SDK.

#include "engine/core/MainThreadQueue.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/primaryads/MobileAds.hpp"

#include <memory>
#include <string>

namespace sdk::primaryads::detail {

/// How a load ends; drawn on the main thread when the answer comes, so one seed gives one sequence.
enum class LoadOutcome { Filled, NoFill, Error };

/// Rolls the primary network's failure and fill chances, in that order.
inline LoadOutcome DrawLoadOutcome() {
    const adkit::NetworkBehaviour& b = adkit::AdSettings::Current().primary;
    if (adkit::Chance::Roll(b.failLoad)) {
        return LoadOutcome::Error;
    }
    return adkit::Chance::Roll(b.fill) ? LoadOutcome::Filled : LoadOutcome::NoFill;
}

/// Waits the network's latency on the worker thread, then runs `answer(ad)` on the main thread
/// if the advertisement still exists.
template <class Ad, class F> void AnswerLater(const std::shared_ptr<Ad>& ad, F answer) {
    std::weak_ptr<Ad> weak = ad;
    adkit::AdWorker::After(adkit::AdSettings::Current().primary.latency, [weak, answer]() {
        engine::MainThreadQueue::Post([weak, answer] {
            if (std::shared_ptr<Ad> alive = weak.lock()) {
                answer(*alive);
            }
        });
    });
}

/// Runs `event(ad)` on the main thread in the next frame if the advertisement still exists.
template <class Ad, class F> void Deliver(const std::shared_ptr<Ad>& ad, F event) {
    std::weak_ptr<Ad> weak = ad;
    engine::MainThreadQueue::Post([weak, event] {
        if (std::shared_ptr<Ad> alive = weak.lock()) {
            event(*alive);
        }
    });
}

/// What the overlay shows for an advertisement of this network; test ads for test devices and the
/// network's published test ad units.
inline adkit::AdContent Content(bool rewarded, const std::string& adUnitId) {
    const adkit::NetworkBehaviour& b = adkit::AdSettings::Current().primary;
    adkit::AdContent c;
    c.rewarded = rewarded;
    c.length = rewarded ? b.rewardedLength : b.length;
    c.closeAfter = b.closeAfter;
    c.network = "Primary Ads";
    c.testAd = MobileAds::ServesTestAds() || adUnitId.starts_with("ca-app-pub-3940256099942544/");
    return c;
}

} // namespace sdk::primaryads::detail
