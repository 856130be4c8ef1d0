#include "game/ads/GoogleAdsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Singleton.hpp"
#include "game/flow/GameManager.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/MobileAds.hpp"
#include "sdk/primaryads/RewardedAd.hpp"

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

void GoogleAdsManager::CreateAndLoadSilentInterstitialAd() {
    if (interstitialAd != nullptr) {
        interstitialAd->Destroy();
    }
    AdmobInterstitialId = TestAds ? TestAdInterstitial : InterstitialId;
    interstitialAd = std::make_shared<pa::InterstitialAd>(AdmobInterstitialId);
    interstitialAd->OnAdOpening +=
        [h = engine::Handle<GoogleAdsManager>(this)](pa::InterstitialAd& s, const pa::EventArgs& a) {
            if (GoogleAdsManager* self = h.Get()) {
                self->HandleOnAdOpened(s, a);
            }
        };
    interstitialAd->LoadAd(pa::AdRequest::Builder().Build());
}

void GoogleAdsManager::CreateAndLoadRewarded() {
    AdmobRewardedId = TestAds ? TestAdRewarded : RewardedId;
    // The new one takes the place of the old, which is not destroyed (it has done its work).
    rewardedAd = std::make_shared<pa::RewardedAd>(AdmobRewardedId);
    const engine::Handle<GoogleAdsManager> h(this);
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
    if (rewardedAd == nullptr || !rewardedAd->IsLoaded()) {
        return;
    }
    if (GameManager* gm = GameManager::Instance()) {
        ++gm->RewardedImpressionsShown; // counts whether or not the reward is earned
    }
    ticket = ContinueTicket::ForCurrentRun();
    rewardedAd->Show();
}

void GoogleAdsManager::HandleOnAdOpened(pa::InterstitialAd& /*sender*/, const pa::EventArgs& /*args*/) {
    if (GameManager* gm = GameManager::Instance()) {
        gm->CountInterstitialImpression(true);
    }
}

void GoogleAdsManager::HandleRewardedAdFailedToShow(pa::RewardedAd& /*sender*/,
                                                    const pa::AdErrorEventArgs& /*args*/) {
    // Nothing: no reward, no reload; the run stays over.
}

void GoogleAdsManager::HandleRewardedAdClosed(pa::RewardedAd& /*sender*/, const pa::EventArgs& /*args*/) {
    CreateAndLoadRewarded();
}

void GoogleAdsManager::HandleUserEarnedReward(pa::RewardedAd& /*sender*/, const pa::Reward& /*args*/) {
    ticket.Pay(); // the reward's type and amount are not used
}

} // namespace game
