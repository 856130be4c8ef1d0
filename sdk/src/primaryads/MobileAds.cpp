/*
 * Holds the network's start-up state for the whole process: the request configuration, the
 * initialized flag and a generation counter. Initialize waits out the latency on the worker thread
 * and finishes on the main thread, while Reset clears the state and makes pending answers void.
 */
#include "sdk/primaryads/MobileAds.hpp"

#include "engine/core/MainThreadQueue.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"

#include <algorithm>
#include <atomic>

namespace sdk::primaryads {

namespace {
RequestConfiguration configuration;
bool initialized = false;
std::atomic<unsigned> generation{0}; // a Reset makes answers still on their way void
} // namespace

void MobileAds::SetRequestConfiguration(const RequestConfiguration& c) {
    configuration = c;
}
const RequestConfiguration& MobileAds::GetRequestConfiguration() {
    return configuration;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> done) {
    const unsigned asked = generation.load();
    adkit::AdWorker::After(adkit::AdSettings::Current().primary.latency,
                           [asked, done = std::move(done)]() mutable {
                               engine::MainThreadQueue::Post([asked, done = std::move(done)] {
                                   // An Initialize asked at generation 0 finds 1 after a Reset, so
                                   // it neither sets the flag nor calls `done`.
                                   if (asked != generation.load()) {
                                       return;
                                   }
                                   // Set first, so Initialized() is already true inside `done`.
                                   initialized = true;
                                   if (done) {
                                       done(InitializationStatus{});
                                   }
                               });
                           });
}

bool MobileAds::Initialized() {
    return initialized;
}

bool MobileAds::ServesTestAds() {
    // Read afresh on each call, so a new configuration counts from the next question; an empty
    // list means no test ads.
    const auto& ids = configuration.testDeviceIds;
    return std::find(ids.begin(), ids.end(), SimulatorId) != ids.end();
}

void MobileAds::Reset() {
    ++generation;
    configuration = {};
    initialized = false;
}

} // namespace sdk::primaryads
