#pragma once
// Puts the stand-in ad networks into a known state for one test and back afterwards: the clock
// stopped at a fixed local time, the networks' behaviour as the test asks, nothing left over from
// an earlier test, and the worker thread stopped at the end.

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/platform/Locale.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/primaryads/MobileAds.hpp"
#include "sdk/secondaryads/Advertisement.hpp"

#include <chrono>

namespace sdk::test {

/// Both networks always fill at once and never fail; the close button shows after 1 s, an
/// interstitial runs 2 s and a rewarded one 3 s.
inline adkit::AdSettings AlwaysServing() {
    adkit::AdSettings s;
    for (adkit::NetworkBehaviour* b : {&s.primary, &s.secondary}) {
        b->fill = 1.0;
        b->latency = 0.0;
        b->readyAgain = 0.0;
        b->closeAfter = 1.0;
        b->length = 2.0;
        b->rewardedLength = 3.0;
    }
    return s;
}

class StandInAds {
public:
    /// 2026-06-15 12:00:00 local time, well away from daylight-saving changes.
    static std::chrono::system_clock::time_point Noon() {
        return *engine::Locale::ParseStoredDate("2026-06-15T12:00:00");
    }

    explicit StandInAds(const adkit::AdSettings& settings = {}) {
        Clean();
        engine::Clock::StopAt(Noon());
        adkit::AdSettings::Current() = settings;
    }
    ~StandInAds() {
        Clean();
        engine::Clock::Run();
    }
    StandInAds(const StandInAds&) = delete;
    StandInAds& operator=(const StandInAds&) = delete;

    /// Lets every answer that is due reach the main thread: waits for the worker, then one frame.
    static void Settle(engine::Engine& engine) {
        adkit::AdWorker::WaitIdle();
        engine.Step();
    }

private:
    static void Clean() {
        adkit::AdWorker::Shutdown();
        adkit::AdSettings::Current() = {};
        adkit::Chance::Reseed(1);
        primaryads::MobileAds::Reset();
        secondaryads::Advertisement::Reset();
    }
};

} // namespace sdk::test
