#pragma once
// A full-screen advertisement of the primary network (stand-in) for one ad unit. Create it with
// std::make_shared: answers on their way hold it weakly, so a dropped advertisement hears nothing.
// After it has been shown it is no longer loaded; load it again (or make a new one) for the next.

#include "sdk/primaryads/AdEvents.hpp"
#include "sdk/primaryads/AdRequest.hpp"

#include <memory>
#include <string>

namespace sdk::primaryads {

class InterstitialAd final : public std::enable_shared_from_this<InterstitialAd> {
public:
    explicit InterstitialAd(std::string adUnitId) : adUnitId(std::move(adUnitId)) {}
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    Event<InterstitialAd, EventArgs> OnAdLoaded;
    Event<InterstitialAd, AdErrorEventArgs> OnAdFailedToLoad;
    Event<InterstitialAd, EventArgs> OnAdOpening;
    Event<InterstitialAd, AdErrorEventArgs> OnAdFailedToShow;
    Event<InterstitialAd, EventArgs> OnAdClosed;

    /// Starts loading; the answer comes after the network's latency (a new load replaces one under way).
    void LoadAd(const AdRequest& request);
    /// True once loaded and until shown.
    bool IsLoaded() const { return state == State::Loaded; }
    /// Covers the screen with the advertisement when loaded; otherwise nothing happens.
    void Show();
    /// Releases it: no more events, never loaded again.
    void Destroy();
    const std::string& AdUnitId() const { return adUnitId; }

private:
    enum class State { Created, Loading, Loaded, Shown, Failed, Destroyed };
    std::string adUnitId;
    State state = State::Created;
    unsigned loadNumber = 0;
};

} // namespace sdk::primaryads
