#pragma once
// Drives the primary ad network: configures and starts its SDK, keeps one interstitial and one
// rewarded advertisement loaded, shows them when the front asks, counts interstitials into the
// cap and turns an earned reward into a continued run. A load that fails is tried again after a
// wait that grows with each failure in a row; every show, failed or not, loads the next one.

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"
#include "game/ads/ContinueTicket.hpp"
#include "sdk/primaryads/AdEvents.hpp"

#include <memory>
#include <string>

namespace sdk::primaryads {
class InterstitialAd;
class RewardedAd;
} // namespace sdk::primaryads

namespace game {

class GoogleAdsManager final : public engine::Component {
public:
    /// The network's published test units and the game's own units and test device (settings,
    /// given by the scene that places the adapter).
    struct Units {
        std::string testRewarded = "ca-app-pub-3940256099942544/5224354917";
        std::string rewarded;
        std::string testInterstitial = "ca-app-pub-3940256099942544/1033173712";
        std::string interstitial;
        std::string testDevice; ///< one physical test device
    };

    /// Real seconds before the first new try after a failed load; each further failure in a row
    /// doubles the wait, up to MaxRetrySeconds. A load that fills starts again from the first wait.
    static constexpr double FirstRetrySeconds = 2.0;
    /// The longest wait between two tries.
    static constexpr double MaxRetrySeconds = 64.0;
    /// The wait before the next try after `failures` failed loads in a row (1 or more).
    static double RetryDelay(int failures);

    GoogleAdsManager() : GoogleAdsManager(Units{}) {}
    explicit GoogleAdsManager(const Units& units);
    ~GoogleAdsManager() override;

    /// Singleton accessor.
    static GoogleAdsManager* Instance();
    static void SetInstance(GoogleAdsManager* manager);

    bool TestAds = false;                 ///< request the published test units instead of the game's own
    const std::string TestAdRewarded;     ///< published test unit, rewarded format
    const std::string RewardedId;         ///< the game's rewarded unit
    const std::string TestAdInterstitial; ///< published test unit, interstitial format
    const std::string InterstitialId;     ///< the game's interstitial unit
    std::string AdmobRewardedId;          ///< rewarded unit in use (set when one is created)
    std::string AdmobInterstitialId;      ///< interstitial unit in use (set when one is created)
    std::shared_ptr<sdk::primaryads::RewardedAd> rewardedAd;         ///< owned; none before start-up
    std::shared_ptr<sdk::primaryads::InterstitialAd> interstitialAd; ///< owned; none before start-up

    /// True when an interstitial exists and the SDK reports it loaded.
    bool IsInterstitialReady() const;
    /// True when a rewarded advertisement exists and the SDK reports it loaded.
    bool IsRewardedAdLoaded() const;
    /// Shows the interstitial when loaded; when there is none, starts loading one and shows nothing.
    void ShowInterstitialAd();
    /// Shows the rewarded advertisement when loaded; it counts into the run once it opens.
    void ShowRewardedAd();

    /// Configures and starts the SDK, then loads both advertisements.
    void OnStart() override;

    void HandleOnAdOpened(sdk::primaryads::InterstitialAd& sender, const sdk::primaryads::EventArgs& args);
    void HandleInterstitialLoaded(sdk::primaryads::InterstitialAd& sender,
                                  const sdk::primaryads::EventArgs& args);
    void HandleInterstitialFailedToLoad(sdk::primaryads::InterstitialAd& sender,
                                        const sdk::primaryads::AdErrorEventArgs& args);
    /// Closed or failed to show: the interstitial is used up either way, so the next one loads.
    void HandleInterstitialDone(sdk::primaryads::InterstitialAd& sender);
    void HandleRewardedAdLoaded(sdk::primaryads::RewardedAd& sender, const sdk::primaryads::EventArgs& args);
    void HandleRewardedAdFailedToLoad(sdk::primaryads::RewardedAd& sender,
                                      const sdk::primaryads::AdErrorEventArgs& args);
    void HandleRewardedAdOpened(sdk::primaryads::RewardedAd& sender, const sdk::primaryads::EventArgs& args);
    void HandleRewardedAdFailedToShow(sdk::primaryads::RewardedAd& sender,
                                      const sdk::primaryads::AdErrorEventArgs& args);
    void HandleRewardedAdClosed(sdk::primaryads::RewardedAd& sender, const sdk::primaryads::EventArgs& args);
    void HandleUserEarnedReward(sdk::primaryads::RewardedAd& sender, const sdk::primaryads::Reward& args);

private:
    /// One of the two formats: its failures in a row and its pending new try.
    struct Retry {
        int failures = 0;
        engine::RoutineHandle pending;
    };

    void CreateAndLoadSilentInterstitialAd();
    void CreateAndLoadRewarded();
    /// After a failed load: waits RetryDelay, then `load` creates and loads a new advertisement.
    void TryAgainLater(Retry& retry, void (GoogleAdsManager::*load)());
    engine::Routine LoadAfter(double seconds, void (GoogleAdsManager::*load)());

    const std::string TestDeviceId;
    ContinueTicket ticket; // the run the rewarded advertisement on screen was shown for
    Retry interstitialRetry;
    Retry rewardedRetry;
};

} // namespace game
