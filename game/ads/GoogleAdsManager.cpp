#include "game/ads/GoogleAdsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Singleton.hpp"
#include "game/flow/GameManager.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/MobileAds.hpp"
#include "sdk/primaryads/RewardedAd.hpp"

#include <algorithm>
#include <vector>

namespace game {

namespace pa = sdk::primaryads;

GoogleAdsManager::GoogleAdsManager(const Units& units)
    : TestAdRewarded(units.testRewarded), RewardedId(units.rewarded),
      TestAdInterstitial(units.testInterstitial), InterstitialId(units.interstitial),
      TestDeviceId(units.testDevice) {}

GoogleAdsManager::~GoogleAdsManager() = default;

GoogleAdsManager* GoogleAdsManager::Instance() {
    return engine::Singleton<GoogleAdsManager>::Get();
}
void GoogleAdsManager::SetInstance(GoogleAdsManager* manager) {
    engine::Singleton<GoogleAdsManager>::Set(manager);
}

void GoogleAdsManager::OnStart() {
    std::vector<std::string> testDevices{pa::MobileAds::SimulatorId, TestDeviceId};
    const pa::RequestConfiguration configuration =
        pa::RequestConfiguration::Builder()
            .SetTagForChildDirectedTreatment(pa::TagForChildDirectedTreatment::Unspecified)
            .SetTestDeviceIds(std::move(testDevices))
            .build();
    pa::MobileAds::SetRequestConfiguration(configuration);
    pa::MobileAds::Initialize([](const pa::InitializationStatus&) {}); // nothing waits for it
    CreateAndLoadSilentInterstitialAd();
    CreateAndLoadRewarded();
}

bool GoogleAdsManager::IsInterstitialReady() const {
    return interstitialAd != nullptr && interstitialAd->IsLoaded();
}

bool GoogleAdsManager::IsRewardedAdLoaded() const {
    return rewardedAd != nullptr && rewardedAd->IsLoaded();
}

double GoogleAdsManager::RetryDelay(int failures) {
    double delay = FirstRetrySeconds;
    for (int i = 1; i < failures && delay < MaxRetrySeconds; ++i) {
        delay *= 2.0;
    }
    return std::min(delay, MaxRetrySeconds);
}

void GoogleAdsManager::CreateAndLoadSilentInterstitialAd() {
    if (interstitialAd != nullptr) {
        interstitialAd->Destroy();
    }
    AdmobInterstitialId = TestAds ? TestAdInterstitial : InterstitialId;
    interstitialAd = std::make_shared<pa::InterstitialAd>(AdmobInterstitialId);
    const engine::Handle<GoogleAdsManager> h(this);
    interstitialAd->OnAdOpening += [h](pa::InterstitialAd& s, const pa::EventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleOnAdOpened(s, a);
        }
    };
    interstitialAd->OnAdLoaded += [h](pa::InterstitialAd& s, const pa::EventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleInterstitialLoaded(s, a);
        }
    };
    interstitialAd->OnAdFailedToLoad += [h](pa::InterstitialAd& s, const pa::AdErrorEventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleInterstitialFailedToLoad(s, a);
        }
    };
    interstitialAd->OnAdClosed += [h](pa::InterstitialAd& s, const pa::EventArgs&) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleInterstitialDone(s);
        }
    };
    interstitialAd->OnAdFailedToShow += [h](pa::InterstitialAd& s, const pa::AdErrorEventArgs&) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleInterstitialDone(s);
        }
    };
    interstitialAd->LoadAd(pa::AdRequest::Builder().Build());
}

void GoogleAdsManager::CreateAndLoadRewarded() {
    AdmobRewardedId = TestAds ? TestAdRewarded : RewardedId;
    // The new one takes the place of the old, which is not destroyed (it has done its work).
    rewardedAd = std::make_shared<pa::RewardedAd>(AdmobRewardedId);
    const engine::Handle<GoogleAdsManager> h(this);
    rewardedAd->OnAdLoaded += [h](pa::RewardedAd& s, const pa::EventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleRewardedAdLoaded(s, a);
        }
    };
    rewardedAd->OnAdFailedToLoad += [h](pa::RewardedAd& s, const pa::AdErrorEventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleRewardedAdFailedToLoad(s, a);
        }
    };
    rewardedAd->OnAdOpening += [h](pa::RewardedAd& s, const pa::EventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleRewardedAdOpened(s, a);
        }
    };
    rewardedAd->OnAdFailedToShow += [h](pa::RewardedAd& s, const pa::AdErrorEventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleRewardedAdFailedToShow(s, a);
        }
    };
    rewardedAd->OnUserEarnedReward += [h](pa::RewardedAd& s, const pa::Reward& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleUserEarnedReward(s, a);
        }
    };
    rewardedAd->OnAdClosed += [h](pa::RewardedAd& s, const pa::EventArgs& a) {
        if (GoogleAdsManager* self = h.Get()) {
            self->HandleRewardedAdClosed(s, a);
        }
    };
    rewardedAd->LoadAd(pa::AdRequest::Builder().Build());
}

void GoogleAdsManager::TryAgainLater(Retry& retry, void (GoogleAdsManager::*load)()) {
    ++retry.failures;
    retry.pending.Stop();
    retry.pending = StartRoutine(LoadAfter(RetryDelay(retry.failures), load));
}

engine::Routine GoogleAdsManager::LoadAfter(double seconds, void (GoogleAdsManager::*load)()) {
    // Real time: the game is frozen at game over, when the rewarded advertisement matters most.
    co_await engine::WaitRealSeconds(seconds);
    (this->*load)();
}

void GoogleAdsManager::ShowInterstitialAd() {
    // The front has tested the cap.
    if (interstitialAd == nullptr) {
        CreateAndLoadSilentInterstitialAd();
        return;
    }
    if (interstitialAd->IsLoaded()) {
        interstitialAd->Show();
    }
}

void GoogleAdsManager::ShowRewardedAd() {
    if (rewardedAd != nullptr && rewardedAd->IsLoaded()) {
        rewardedAd->Show(); // counted when it opens: a show that fails costs the run nothing
    }
}

void GoogleAdsManager::HandleOnAdOpened(pa::InterstitialAd& /*sender*/, const pa::EventArgs& /*args*/) {
    if (GameManager* gm = GameManager::Instance()) {
        gm->CountInterstitialImpression(true);
    }
}

void GoogleAdsManager::HandleInterstitialLoaded(pa::InterstitialAd& sender, const pa::EventArgs& /*args*/) {
    if (&sender == interstitialAd.get()) {
        interstitialRetry.failures = 0;
    }
}

void GoogleAdsManager::HandleInterstitialFailedToLoad(pa::InterstitialAd& sender,
                                                      const pa::AdErrorEventArgs& /*args*/) {
    if (&sender == interstitialAd.get()) {
        TryAgainLater(interstitialRetry, &GoogleAdsManager::CreateAndLoadSilentInterstitialAd);
    }
}

void GoogleAdsManager::HandleInterstitialDone(pa::InterstitialAd& sender) {
    if (&sender == interstitialAd.get()) {
        CreateAndLoadSilentInterstitialAd();
    }
}

void GoogleAdsManager::HandleRewardedAdLoaded(pa::RewardedAd& sender, const pa::EventArgs& /*args*/) {
    if (&sender == rewardedAd.get()) {
        rewardedRetry.failures = 0;
    }
}

void GoogleAdsManager::HandleRewardedAdFailedToLoad(pa::RewardedAd& sender,
                                                    const pa::AdErrorEventArgs& /*args*/) {
    if (&sender == rewardedAd.get()) {
        TryAgainLater(rewardedRetry, &GoogleAdsManager::CreateAndLoadRewarded);
    }
}

void GoogleAdsManager::HandleRewardedAdOpened(pa::RewardedAd& /*sender*/, const pa::EventArgs& /*args*/) {
    if (GameManager* gm = GameManager::Instance()) {
        ++gm->RewardedImpressionsShown; // counts whether or not the reward is earned
    }
    ticket = ContinueTicket::ForCurrentRun();
}

void GoogleAdsManager::HandleRewardedAdFailedToShow(pa::RewardedAd& sender,
                                                    const pa::AdErrorEventArgs& /*args*/) {
    // No reward and nothing counted; the run stays over, and the next advertisement loads.
    if (&sender == rewardedAd.get()) {
        CreateAndLoadRewarded();
    }
}

void GoogleAdsManager::HandleRewardedAdClosed(pa::RewardedAd& sender, const pa::EventArgs& /*args*/) {
    if (&sender == rewardedAd.get()) {
        CreateAndLoadRewarded();
    }
}

void GoogleAdsManager::HandleUserEarnedReward(pa::RewardedAd& /*sender*/, const pa::Reward& /*args*/) {
    ticket.Pay(); // the reward's type and amount are not used
}

} // namespace game
