#pragma once
// What the primary network's two full-screen advertisements share (stand-in): one ad unit, loading
// with the network's latency and fill, being used up by a show, and the events of both. Create the
// advertisements with std::make_shared: answers on their way hold them weakly, so a dropped
// advertisement hears nothing.

#include "sdk/primaryads/AdEvents.hpp"
#include "sdk/primaryads/AdRequest.hpp"

#include <memory>
#include <string>

namespace sdk::primaryads {

/// The base of InterstitialAd and RewardedAd (`Ad`). Main thread only; every event is raised on the main
/// thread during a frame.
template <class Ad> class FullScreenAd : public std::enable_shared_from_this<Ad> {
public:
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;
    /// Answers still on their way find it gone and are dropped.
    virtual ~FullScreenAd() = default;

    /// A load filled: IsLoaded() is true.
    Event<Ad, EventArgs> OnAdLoaded;
    /// A load failed ("No fill" or "Network error"); LoadAd may be called again.
    Event<Ad, AdErrorEventArgs> OnAdFailedToLoad;
    /// The shown advertisement covers the screen.
    Event<Ad, EventArgs> OnAdOpening;
    /// Show could not cover the screen; the advertisement is used up all the same.
    Event<Ad, AdErrorEventArgs> OnAdFailedToShow;
    /// The shown advertisement was closed, skipped or watched to its end.
    Event<Ad, EventArgs> OnAdClosed;

    /// Starts loading; the answer comes after the network's latency (a new load replaces one under way).
    /// Ignored unless it is held by a std::shared_ptr, and after Destroy.
    void LoadAd(const AdRequest& request);
    /// True once loaded and until shown.
    bool IsLoaded() const { return state == State::Loaded; }
    /// Covers the screen with the advertisement when loaded; otherwise nothing happens. Either way it is
    /// no longer loaded afterwards.
    void Show();
    /// Releases it: no more events, never loaded again.
    void Destroy() { state = State::Destroyed; }
    /// The ad unit it was made for.
    const std::string& AdUnitId() const { return adUnitId; }

protected:
    /// An advertisement for one ad unit; `rewarded` picks the longer rewarded format.
    FullScreenAd(std::string adUnitId, bool rewarded) : adUnitId(std::move(adUnitId)), rewarded(rewarded) {}
    /// On the main thread when the shown advertisement closes, just before OnAdClosed.
    virtual void Closing(bool /*watchedToEnd*/) {}

private:
    enum class State { Created, Loading, Loaded, Shown, Failed, Destroyed };
    /// Runs `event(ad)` on the main thread in the next frame, unless the advertisement is dropped or
    /// destroyed by then.
    template <class F> static void Deliver(const std::shared_ptr<Ad>& self, F event);
    std::string adUnitId;
    bool rewarded;
    State state = State::Created;
    unsigned loadNumber = 0;
};

class InterstitialAd;
class RewardedAd;
extern template class FullScreenAd<InterstitialAd>;
extern template class FullScreenAd<RewardedAd>;

} // namespace sdk::primaryads
