// The ad front over both stand-in networks: which network serves, when nothing is shown, and how
// each adapter counts interstitials and handles the networks' events.

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/ads/PlayRewarded.hpp"
#include "game/ads/VideoAdsManager.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/DataSaver.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/RewardedAd.hpp"
#include "tests/sdk/StandInAds.hpp"

#include <climits>

namespace game::test {
namespace {

using sdk::adkit::AdOverlay;
using sdk::test::StandInAds;

// A test calls Start with the networks that fill, drives the ad front, then looks at the overlay,
// the saved record and the game manager's count. The pointers below are null until Start has built
// the scene.
class AdMediationTest : public GameTestFixture {
protected:
    /// Managers as the start-up scene places them; `primary` / `secondary`: whether that network fills.
    void Start(bool primary, bool secondary, bool testAds = false) {
        // The settings are shared by the whole process and are written before the scene opens, so
        // the adapters' first loads already meet them. Only the fills and the placements are
        // written here: a failLoad set before Start, as PrimaryRetryTest does, still holds.
        sdk::adkit::AdSettings& s = sdk::adkit::AdSettings::Current();
        s.primary.fill = primary ? 1.0 : 0.0;
        s.secondary.fill = secondary ? 1.0 : 0.0;
        s.secondary.placements = {"interstitialAdTolvane", "rewardedadtolvane"};
        OpenScene([&](engine::Scene& scene) {
            gm = &AddDormantGameManager(scene);
            scene.CreateObject("DataSaver").AddComponent<DataSaver>();
            engine::GameObject& front = scene.CreateObject("AdsManager");
            ads = &front.AddComponent<AdsManager>();
            google = &front.CreateChild("GoogleAdsManager").AddComponent<GoogleAdsManager>(Units());
            // Set before the first frame runs, since the unit ids the adapter has after Start
            // depend on it.
            google->TestAds = testAds;
            video = &front.CreateChild("VideoAdsManager").AddComponent<VideoAdsManager>();
        });
        StepFrames(1);
        Settle();
        Settle(); // the secondary network starts, then its placements answer
    }
    // The ids are made up and unlike the published test units, so TestUnitsTest can tell which set
    // was chosen.
    static GoogleAdsManager::Units Units() {
        GoogleAdsManager::Units u;
        u.rewarded = "own-rewarded";
        u.interstitial = "own-interstitial";
        u.testDevice = "device";
        return u;
    }
    void Settle() { StandInAds::Settle(engine); }
    /// A run has ended on this device and both networks were last counted long ago.
    void AfterFirstRun() {
        // Without this the front shows no interstitial at all, however ready the networks are.
        gm->SetFirstTime(false);
        AdImpressions r;
        // 28 hours before the time the test clock stamps on a new count, so neither network is
        // held back by a recent interstitial. The counts keep their defaults, which the tests read
        // as 0.
        r.GoogleInterstitalDate = r.VideoInterstiitalDate = "2026-06-14T08:00:00";
        DataSaver::Instance()->SaveClass(r, "AdImpressions");
    }
    // The loaded record is dereferenced unchecked, so one must have been saved before, by
    // AfterFirstRun or by a request that made it.
    AdImpressions Record() { return *DataSaver::Instance()->LoadClass<AdImpressions>("AdImpressions"); }
    bool Showing() { return AdOverlay::Showing() != nullptr; }
    void CloseAfter(double seconds) {
        StepSeconds(seconds);
        // The assertion keeps the close button from being looked up on a null overlay. It ends
        // only this helper: a test that called it runs on, marked as failed.
        ASSERT_TRUE(Showing());
        engine.GetInput().ClickControl(*AdOverlay::Showing()->CloseButton());
        // The frame lets the click reach the button; settling then delivers what follows the
        // close, such as the load of the next advertisement.
        StepFrames(1);
        Settle();
    }

    StandInAds networks{sdk::test::AlwaysServing()};
    GameManager* gm = nullptr;
    AdsManager* ads = nullptr;
    GoogleAdsManager* google = nullptr;
    VideoAdsManager* video = nullptr;
};

// Both networks fill, so only the missing end of a first run can hold the interstitial back. A
// request that got as far as the cap would leave a record behind, as the fresh-device test below
// shows.
TEST_F(AdMediationTest, NoInterstitialBeforeTheFirstRunHasEnded) {
    Start(true, true);
    ads->ShowInterstitial();
    EXPECT_FALSE(Showing());
    EXPECT_FALSE(engine.Prefs().HasKey("AdImpressions")) << "not even the cap is asked";
}

TEST_F(AdMediationTest, ThePrimaryNetworkServesFirstAndCountsItsInterstitialOnceAtOpening) {
    Start(true, true);
    AfterFirstRun();
    ads->ShowInterstitial();
    ASSERT_TRUE(Showing());
    EXPECT_EQ(Record().GoogleInterstitalImpressions, 0) << "counted when the open event arrives";
    StepFrames(1);
    EXPECT_EQ(Record().GoogleInterstitalImpressions, 1);
    EXPECT_EQ(Record().GoogleInterstitalDate, "2026-06-15T12:00:00");
    CloseAfter(1.0);
    // Still 1 after the close: the opening counts, the closing does not add a second time.
    EXPECT_EQ(Record().GoogleInterstitalImpressions, 1);
    EXPECT_EQ(Record().TotalVideoInterstitialImpression, 0);
}

TEST_F(AdMediationTest, ACappedPrimaryNetworkLeavesTheInterstitialToTheSecondary) {
    Start(true, true);
    AfterFirstRun();
    AdImpressions r = Record();
    // Five counted, the last one an hour before the test clock's time, is enough to cap the
    // primary network. The secondary keeps the old date from AfterFirstRun and stays free to
    // serve.
    r.GoogleInterstitalImpressions = 5;
    r.GoogleInterstitalDate = "2026-06-15T11:00:00";
    DataSaver::Instance()->SaveClass(r, "AdImpressions");
    ads->ShowInterstitial();
    ASSERT_TRUE(Showing());
    EXPECT_TRUE(google->IsInterstitialReady()) << "the primary one stays unshown";
    CloseAfter(1.0); // skipped counts as well
    EXPECT_EQ(Record().TotalVideoInterstitialImpression, 1);
    EXPECT_EQ(Record().GoogleInterstitalImpressions, 5);
}

class NextInterstitialTest : public AdMediationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NextInterstitialTest, EveryPrimaryInterstitialShownOrFailedToShowIsFollowedByTheNextOne) {
    const bool failing = GetParam();
    Start(true, false);
    AfterFirstRun();
    // Set after Start, so the advertisement loads normally and only its showing fails.
    sdk::adkit::AdSettings::Current().primary.failShow = failing ? 1.0 : 0.0;
    for (int request = 1; request <= 3; ++request) {
        ASSERT_TRUE(google->IsInterstitialReady()) << "request " << request;
        ads->ShowInterstitial();
        EXPECT_EQ(Showing(), !failing);
        StepFrames(1);
        if (!failing) {
            CloseAfter(1.0);
        }
        Settle();
        // The record holds the time of the last interstitial, and one that is too recent blocks
        // the next request. Moving the clock by 61 s keeps the three requests apart.
        engine::Clock::Advance(61.0);
    }
    // A show that fails is not counted: three rounds leave 0 when failing and 3 when closed by
    // hand.
    EXPECT_EQ(Record().GoogleInterstitalImpressions, failing ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Shows, NextInterstitialTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FailedToShow" : "Closed");
                         });

TEST_F(AdMediationTest, OnAFreshDeviceWithOnlyTheSecondaryReadyTheFirstRequestShowsNothing) {
    Start(false, true);
    // AfterFirstRun is not used here, because it would save a record with an old date; this test
    // needs a device that has none.
    gm->SetFirstTime(false);
    ASSERT_TRUE(video->IsInterstitialReady());
    ads->ShowInterstitial();
    EXPECT_FALSE(Showing())
        << "the front's test made the record; the adapter's own test finds it a second old";
    EXPECT_TRUE(engine.Prefs().HasKey("AdImpressions"));
}

struct RewardedCase {
    const char* name;
    bool primary, secondary, answer;
    bool recordedBefore, recordedAfter;
};

class RewardedChoiceTest : public AdMediationTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedChoiceTest, TheRewardedQueryRecordsTheNetworkThatWillServe) {
    const RewardedCase& c = GetParam();
    Start(c.primary, c.secondary);
    // Where a network is ready, the flag starts at the opposite of the expected value, so a query
    // that recorded nothing would fail. With none ready it starts once true and once false, to
    // prove that it is left alone.
    ads->ShowAdModRewarded = c.recordedBefore;
    EXPECT_EQ(ads->IsRewardedAdLoaded(), c.answer);
    EXPECT_EQ(ads->ShowAdModRewarded, c.recordedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, RewardedChoiceTest,
    ::testing::Values(RewardedCase{"BothReadyRecordsPrimary", true, true, true, false, true},
                      RewardedCase{"OnlySecondary", false, true, true, true, false},
                      RewardedCase{"NoneLeavesTrue", false, false, false, true, true},
                      RewardedCase{"NoneLeavesFalse", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<RewardedCase>& info) { return std::string(info.param.name); });

TEST_F(AdMediationTest, NoFallbackWhenTheRecordedPrimaryAdIsGoneByThePress) {
    Start(true, true);
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    ASSERT_TRUE(ads->ShowAdModRewarded);
    // The advertisement vanishes between the query and the press. The press goes by the recorded
    // choice and does not ask again, so the secondary stays unused although it is ready.
    google->rewardedAd = nullptr;
    ads->ShowRewardedAd();
    EXPECT_FALSE(Showing());
    EXPECT_EQ(gm->RewardedImpressionsShown, 0);
}

class WatchIdTest : public AdMediationTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(WatchIdTest, TheWatchButtonsIdChangesNothing) {
    Start(false, true);
    // The query comes first because it records which network serves, and the press relies on that
    // record.
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    PlayRewarded watch;
    watch.PlayRewardedAd(GetParam());
    EXPECT_TRUE(Showing());
    StepFrames(1);
    EXPECT_EQ(gm->RewardedImpressionsShown, 1);
}

INSTANTIATE_TEST_SUITE_P(Ids, WatchIdTest, ::testing::Values(0, 1, -1, INT32_MAX, INT32_MIN));

TEST_F(AdMediationTest, TheRewardedCountRisesWhenTheAdOpensAndEveryCloseLoadsANewOne) {
    Start(true, false);
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    // Kept for comparison: a different advertisement in the adapter later means that a new load
    // was started.
    const auto first = google->rewardedAd;
    ads->ShowRewardedAd();
    EXPECT_EQ(gm->RewardedImpressionsShown, 0) << "not open yet";
    StepFrames(1);
    EXPECT_EQ(gm->RewardedImpressionsShown, 1);
    StepFrames(10);
    EXPECT_EQ(google->rewardedAd, first) << "nothing new while it shows";
    CloseAfter(1.0); // closed early: no reward
    EXPECT_NE(google->rewardedAd, first);
    EXPECT_TRUE(google->IsRewardedAdLoaded());
    EXPECT_EQ(gm->RewardedImpressionsShown, 1);
}

class TestUnitsTest : public AdMediationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TestUnitsTest, TestAdsChooseThePublishedTestUnits) {
    const bool testAds = GetParam();
    Start(true, false, testAds);
    EXPECT_EQ(google->AdmobInterstitialId,
              testAds ? "ca-app-pub-3940256099942544/1033173712" : "own-interstitial");
    EXPECT_EQ(google->AdmobRewardedId, testAds ? "ca-app-pub-3940256099942544/5224354917" : "own-rewarded");
    EXPECT_EQ(google->interstitialAd->AdUnitId(), google->AdmobInterstitialId);
    EXPECT_EQ(google->rewardedAd->AdUnitId(), google->AdmobRewardedId);
    // The simulator and the device from Units are registered whether TestAds is on or off.
    EXPECT_EQ(sdk::primaryads::MobileAds::GetRequestConfiguration().testDeviceIds,
              (std::vector<std::string>{"SIMULATOR", "device"}));
    EXPECT_EQ(sdk::primaryads::MobileAds::GetRequestConfiguration().tagForChildDirectedTreatment,
              sdk::primaryads::TagForChildDirectedTreatment::Unspecified);
}

INSTANTIATE_TEST_SUITE_P(Units, TestUnitsTest, ::testing::Bool());

TEST_F(AdMediationTest, TheSecondaryFinishReportCountsInterstitialsOnlyWhenFinishedOrSkipped) {
    using sdk::secondaryads::ShowResult;
    struct Case {
        const char* placement;
        ShowResult result;
        int32_t counted;
    };
    const Case cases[] = {{"interstitialAdTolvane", ShowResult::Finished, 1},
                          {"interstitialAdTolvane", ShowResult::Skipped, 1},
                          {"interstitialAdTolvane", ShowResult::Failed, 0},
                          {"InterstitialAdTolvane", ShowResult::Finished, 0},
                          {"somethingElse", ShowResult::Skipped, 0},
                          {"rewardedadtolvane", ShowResult::Finished, 0},
                          {"rewardedadtolvane", ShowResult::Skipped, 0}};
    Start(false, false);
    for (const Case& c : cases) {
        // Saves a fresh record each round, so the count checked comes from this one report and not
        // from the rows before.
        AfterFirstRun();
        video->OnAdsDidFinish(c.placement, c.result);
        EXPECT_EQ(Record().TotalVideoInterstitialImpression, c.counted) << c.placement;
        EXPECT_EQ(Record().GoogleInterstitalImpressions, 0);
    }
}

TEST(PrimaryRetryDelayTest, EachFailureInARowDoublesTheWaitUpToItsCap) {
    // The wait is 2 to the power of the failures, in seconds: the sixth gives 64, and the seventh
    // would give 128 but stays at 64.
    const double expected[] = {2.0, 4.0, 8.0, 16.0, 32.0, 64.0, 64.0};
    for (int failures = 1; failures <= 7; ++failures) {
        EXPECT_EQ(GoogleAdsManager::RetryDelay(failures), expected[failures - 1]) << failures;
    }
    // A very long row of failures must still give the cap, without the doubling overflowing.
    EXPECT_EQ(GoogleAdsManager::RetryDelay(INT_MAX), 64.0);
}

struct LoadFailure {
    const char* name;
    bool fills; // the network fills, but every load ends in an error
    double failLoad;
};

class PrimaryRetryTest : public AdMediationTest, public ::testing::WithParamInterface<LoadFailure> {
protected:
    /// Real seconds, frame by frame, until the adapter makes a new rewarded advertisement (at most a minute
    /// and a half).
    double SecondsUntilANewRewardedAd() {
        const auto before = google->rewardedAd;
        int frames = 0;
        // The limit is 5400 frames, 90 s at 60 frames a second, so an adapter that never tries
        // again fails the caller's check instead of hanging the test. Each Settle is counted as
        // one frame.
        while (google->rewardedAd == before && frames < 90 * 60) {
            Settle();
            ++frames;
        }
        return frames / FramesPerSecond;
    }
};

TEST_P(PrimaryRetryTest, AFailedLoadIsTriedAgainAfterAGrowingWaitAndALoadThatFillsStartsItAfresh) {
    // Set before Start, so the very first load fails too and the row of failures begins at one.
    sdk::adkit::AdSettings::Current().primary.failLoad = GetParam().failLoad;
    Start(GetParam().fills, false);
    ASSERT_FALSE(google->IsRewardedAdLoaded());
    EXPECT_NEAR(SecondsUntilANewRewardedAd(), 2.0, 0.05);
    EXPECT_NEAR(SecondsUntilANewRewardedAd(), 4.0, 0.05);
    Settle(); // that one fails too
    // By now three loads have failed, so the wait of 8 s is already running. Mending the network
    // does not shorten it; it only lets the load at its end succeed.
    sdk::adkit::AdSettings::Current().primary.fill = 1.0;
    sdk::adkit::AdSettings::Current().primary.failLoad = 0.0;
    EXPECT_NEAR(SecondsUntilANewRewardedAd(), 8.0, 0.05);
    Settle();
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    EXPECT_TRUE(ads->ShowAdModRewarded);
    EXPECT_TRUE(google->IsInterstitialReady()) << "the interstitial is tried again as well";

    // Watched and closed: the next load fails, and its first new try comes after the shortest wait.
    sdk::adkit::AdSettings::Current().Apply(GetParam().fills ? "primary.fail-load=1" : "primary.fill=0");
    // The advertisement on show was loaded before the settings changed, so it still opens; only
    // the one made at its close fails. The wait is then 2 s, not 16 s, because the successful load
    // cleared the row of failures.
    ads->ShowRewardedAd();
    CloseAfter(1.0); // the next one is made at the close; its load fails
    EXPECT_NEAR(SecondsUntilANewRewardedAd(), 2.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Failures, PrimaryRetryTest,
                         ::testing::Values(LoadFailure{"NoFill", false, 0.0},
                                           LoadFailure{"LoadError", true, 1.0}),
                         [](const ::testing::TestParamInfo<LoadFailure>& info) {
                             return std::string(info.param.name);
                         });

struct FailedShowCase {
    const char* name;
    bool primary; // the network that serves
};

class FailedRewardedShowTest : public AdMediationTest,
                               public ::testing::WithParamInterface<FailedShowCase> {};

TEST_P(FailedRewardedShowTest, ARewardedShowThatFailsCostsTheRunNothingAndTheNextOneLoads) {
    const bool primary = GetParam().primary;
    // Just one network fills, so the query must record that one, and the failure set below hits
    // the network that serves.
    Start(primary, !primary);
    ASSERT_TRUE(ads->IsRewardedAdLoaded());
    ASSERT_EQ(ads->ShowAdModRewarded, primary);
    (primary ? sdk::adkit::AdSettings::Current().primary : sdk::adkit::AdSettings::Current().secondary)
        .failShow = 1.0;
    ads->ShowRewardedAd();
    StepFrames(2);
    Settle();
    EXPECT_FALSE(Showing());
    EXPECT_EQ(gm->RewardedImpressionsShown, 0) << "nothing was shown, so no continue is used up";
    // The failure setting is still on, but it concerns showing and not loading, so the replacement
    // arrives and the same network is recorded again.
    Settle();
    EXPECT_TRUE(ads->IsRewardedAdLoaded()) << "a new one is ready for the next press";
    EXPECT_EQ(ads->ShowAdModRewarded, primary);
}

INSTANTIATE_TEST_SUITE_P(Networks, FailedRewardedShowTest,
                         ::testing::Values(FailedShowCase{"Primary", true},
                                           FailedShowCase{"Secondary", false}),
                         [](const ::testing::TestParamInfo<FailedShowCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace game::test
