#include "sdk/secondaryads/Advertisement.hpp"

#include "engine/core/MainThreadQueue.hpp"
#include "sdk/adkit/AdOverlay.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>

namespace sdk::secondaryads {

namespace {
struct Placement {
    bool ready = false;
    bool loading = false;
    bool showing = false;
};

// All of it is touched on the main thread only; the worker thread only waits.
std::vector<IAdsListener*> listeners;
std::map<std::string, Placement> placements;
bool initialized = false;
bool testAds = false;
std::atomic<unsigned> generation{0};

const adkit::NetworkBehaviour& Behaviour() {
    return adkit::AdSettings::Current().secondary;
}

void Tell(const std::function<void(IAdsListener&)>& call) {
    const std::vector<IAdsListener*> now = listeners;
    for (IAdsListener* l : now) {
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) {
            call(*l);
        }
    }
}

/// Runs `work` on the main thread after `seconds` waited on the worker thread, unless a Reset came.
void Later(double seconds, std::function<void()> work) {
    const unsigned asked = generation.load();
    adkit::AdWorker::After(seconds, [asked, work = std::move(work)]() {
        engine::MainThreadQueue::Post([asked, work] {
            if (asked == generation.load()) {
                work();
            }
        });
    });
}

/// Runs `work` on the main thread in the next frame, unless a Reset came.
void Soon(std::function<void()> work) {
    const unsigned asked = generation.load();
    engine::MainThreadQueue::Post([asked, work = std::move(work)] {
        if (asked == generation.load()) {
            work();
        }
    });
}

void Load(const std::string& id, double delay) {
    Placement& p = placements[id];
    if (p.ready || p.loading) {
        return;
    }
    p.loading = true;
    adkit::AdOverlay::PrepareAhead(); // the creative comes down with the advertisement
    Later(delay + Behaviour().latency, [id] {
        // The network decides when it answers, by its behaviour at that moment.
        const bool error = adkit::Chance::Roll(Behaviour().failLoad);
        const bool filled = !error && adkit::Chance::Roll(Behaviour().fill);
        Placement& q = placements[id];
        q.loading = false;
        if (filled) {
            q.ready = true;
            Tell([&](IAdsListener& l) { l.OnAdsReady(id); });
            return;
        }
        Tell([&](IAdsListener& l) { l.OnAdsDidError(error ? "load failed: " + id : "no fill: " + id); });
        Load(id, Behaviour().readyAgain); // the network keeps trying
    });
}

void Finish(const std::string& id, ShowResult result) {
    Soon([id, result] { Tell([&](IAdsListener& l) { l.OnAdsDidFinish(id, result); }); });
}
} // namespace

void Advertisement::AddListener(IAdsListener* listener) {
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
}

void Advertisement::RemoveListener(IAdsListener* listener) {
    std::erase(listeners, listener);
}

void Advertisement::Initialize(const std::string& /*gameId*/, bool testMode) {
    testAds = testMode;
    Later(Behaviour().latency, [] {
        initialized = true;
        for (const std::string& id : Behaviour().placements) {
            Load(id, 0.0);
        }
        for (auto& [id, p] : placements) {
            Load(id, 0.0); // asked about before the start
        }
    });
}

bool Advertisement::IsInitialized() {
    return initialized;
}

bool Advertisement::IsReady(const std::string& placementId) {
    auto it = placements.find(placementId);
    if (it == placements.end()) {
        placements[placementId]; // learnt now; it loads once the SDK has started
        if (initialized) {
            Load(placementId, 0.0);
        }
        return false;
    }
    return initialized && it->second.ready;
}

void Advertisement::Show(const std::string& placementId) {
    if (!IsReady(placementId)) {
        Soon([placementId] { Tell([&](IAdsListener& l) { l.OnAdsDidError("not ready: " + placementId); }); });
        Finish(placementId, ShowResult::Failed);
        return;
    }
    Placement& p = placements[placementId];
    p.ready = false;
    const double again = Behaviour().readyAgain;
    if (adkit::Chance::Roll(Behaviour().failShow)) {
        Soon([placementId] {
            Tell([&](IAdsListener& l) { l.OnAdsDidError("show failed: " + placementId); });
        });
        Finish(placementId, ShowResult::Failed);
        Load(placementId, again);
        return;
    }
    // Placements named for a reward run the longer rewarded format and say what they pay; any
    // placement reports "finished" only when watched to its end, "skipped" when closed before.
    const bool rewarded = placementId.find("reward") != std::string::npos;
    adkit::AdContent content;
    content.rewarded = rewarded;
    content.length = rewarded ? Behaviour().rewardedLength : Behaviour().length;
    content.closeAfter = Behaviour().closeAfter;
    content.testAd = testAds;
    content.network = "Secondary Ads";
    p.showing = true;
    const unsigned asked = generation.load();
    adkit::AdOverlay::Open(content, [placementId, again, asked](bool watchedToEnd) {
        if (asked != generation.load()) {
            return;
        }
        placements[placementId].showing = false;
        Finish(placementId, watchedToEnd ? ShowResult::Finished : ShowResult::Skipped);
        Load(placementId, again);
    });
    Soon([placementId] { Tell([&](IAdsListener& l) { l.OnAdsDidStart(placementId); }); });
}

void Advertisement::Reset() {
    ++generation;
    listeners.clear();
    placements.clear();
    initialized = false;
    testAds = false;
}

} // namespace sdk::secondaryads
