// The primary network's stand-in: loading takes its latency on the worker thread, answers and
// events arrive on the main thread a frame later, an interstitial is used up by its show, and a
// rewarded advertisement pays only when watched to its end.

#include "StandInAds.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Label.hpp"
#include "sdk/primaryads/InterstitialAd.hpp"
#include "sdk/primaryads/RewardedAd.hpp"
#include "tests/engine/EngineTestFixture.hpp"

#include <string>
#include <vector>

namespace sdk::test {
namespace {

using namespace sdk::primaryads;

// Takes interstitial and rewarded advertisements through load, show and close, with settings that
// fix latency, fill and failures. A test first puts a StandInAds in scope, then loads an ad, calls
// Settle so that the answer arrives, shows it, lets it run with Watch and ends it with CloseAd.
// Handlers append to the shared events list, and the tests compare its contents and order. Load
// latency is passed by moving engine::Clock, while the running time of a shown ad is passed by
// stepping the engine.
class PrimaryAdsTest : public engine::test::EngineTestFixture {
protected:
    void SetUp() override {
        OpenScene([](engine::Scene&) {});
        StepFrames(1);
    }
    void Settle() { StandInAds::Settle(engine); }
    /// Frames until the advertisement on screen has run `seconds`.
    void Watch(double seconds) { StepSeconds(seconds); }
    // Closes the ad as a player would, through its button, so it works only once that button can
    // be clicked. The assertion leaves just this helper when nothing is showing, before the
    // pointer is used. The frame after the click lets the closing and its event come through.
    void CloseAd() {
        adkit::AdOverlay* ad = adkit::AdOverlay::Showing();
        ASSERT_NE(ad, nullptr);
        engine.GetInput().ClickControl(*ad->CloseButton());
        StepFrames(1);
    }

    /// Networks that always fill and whose every show fails.
    static adkit::AdSettings FailingShows() {
        adkit::AdSettings s = AlwaysServing();
        s.primary.failShow = 1.0;
        return s;
    }
    /// A loaded rewarded advertisement whose failed shows are logged as "failed".
    std::shared_ptr<RewardedAd> LoadedRewarded() {
        auto ad = std::make_shared<RewardedAd>("unit");
        // The capture holds the fixture and no local of this function, so the handler stays valid
        // after the return.
        ad->OnAdFailedToShow += [&](RewardedAd&, const AdErrorEventArgs&) { events.push_back("failed"); };
        ad->LoadAd({});
        // The load has to be answered here, because callers show the ad straight away and an ad
        // that is not loaded ignores Show.
        Settle();
        return ad;
    }

    // Each test gets a fresh fixture and so an empty list, but a test that loops over cases has to
    // clear it itself.
    std::vector<std::string> events;
};

TEST_F(PrimaryAdsTest, LoadingTakesTheLatencyOffTheMainThreadAndAnswersInTheNextFrame) {
    adkit::AdSettings s = AlwaysServing();
    s.primary.latency = 2.0;
    StandInAds ads(s);
    auto ad = std::make_shared<InterstitialAd>("unit");
    ad->OnAdLoaded += [&](InterstitialAd&, const EventArgs&) { events.push_back("loaded"); };
    ad->LoadAd(AdRequest::Builder().Build());
    // With the clock not moved, none of the 2 s latency has passed, so settling must not bring an
    // answer.
    Settle();
    EXPECT_FALSE(ad->IsLoaded());
    engine::Clock::Advance(1.9);
    Settle();
    EXPECT_FALSE(ad->IsLoaded()) << "still loading at 1.9 s";
    // 1.9 s and 0.2 s make 2.1 s, just past the 2.0 s latency.
    engine::Clock::Advance(0.2);
    // Waits for the worker without running a frame. Settle would deliver the answer as well and
    // hide the moment at which the load is done but not yet reported.
    adkit::AdWorker::WaitIdle();
    EXPECT_FALSE(ad->IsLoaded()) << "the answer waits for the main thread";
    StepFrames(1);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(events, std::vector<std::string>{"loaded"});
}

TEST_F(PrimaryAdsTest, NoFillAndLoadErrorsNeverReportLoaded) {
    // The second case fills for certain, so its failure can come only from the load error and not
    // from a missing ad.
    for (const char* how : {"fill=0", "fill=1,fail-load=1"}) {
        adkit::AdSettings s = AlwaysServing();
        s.Apply(how);
        StandInAds ads(s);
        auto ad = std::make_shared<RewardedAd>("unit");
        // Declared inside the loop, so each case starts with no message and cannot pass on the one
        // before.
        std::string why;
        ad->OnAdFailedToLoad += [&](RewardedAd&, const AdErrorEventArgs& e) { why = e.Message; };
        ad->LoadAd({});
        Settle();
        EXPECT_FALSE(ad->IsLoaded()) << how;
        EXPECT_FALSE(why.empty()) << how;
    }
}

TEST_F(PrimaryAdsTest, AShownInterstitialOpensNextFrameCoversTheScreenAndIsUsedUp) {
    StandInAds ads(AlwaysServing());
    auto ad = std::make_shared<InterstitialAd>("unit");
    ad->OnAdOpening += [&](InterstitialAd&, const EventArgs&) { events.push_back("opening"); };
    ad->OnAdClosed += [&](InterstitialAd&, const EventArgs&) { events.push_back("closed"); };
    ad->LoadAd({});
    Settle();
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    // The overlay is up and the ad used up as soon as Show returns, but the opening event waits
    // for the next frame.
    EXPECT_TRUE(events.empty()) << "events never run inside the call";
    EXPECT_NE(adkit::AdOverlay::Showing(), nullptr);
    EXPECT_FALSE(ad->IsLoaded()) << "not loaded once shown";
    StepFrames(1);
    EXPECT_EQ(events, std::vector<std::string>{"opening"});
    ad->Show(); // not loaded: nothing
    Watch(1.0);
    CloseAd();
    // A second opening here would mean that the repeated Show on the used-up ad had done
    // something.
    EXPECT_EQ(events, (std::vector<std::string>{"opening", "closed"}));
    EXPECT_EQ(adkit::AdOverlay::Showing(), nullptr);
}

TEST_F(PrimaryAdsTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
    struct Case {
        double watched;
        std::vector<std::string> heard;
    };
    // All three times lie past the 1 s after which the ad can be closed. 1.2 s and 2.9 s fall
    // short of the 3 s length and pay nothing; 3.1 s passes it, and the reward is heard before the
    // closing.
    const Case cases[] = {{1.2, {"closed"}}, {2.9, {"closed"}}, {3.1, {"reward life 1", "closed"}}};
    for (const Case& c : cases) {
        StandInAds ads(AlwaysServing()); // rewarded ads run 3 s, closable after 1 s
        events.clear();
        auto ad = std::make_shared<RewardedAd>("unit");
        ad->OnUserEarnedReward += [&](RewardedAd&, const Reward& r) {
            // The cast keeps the text at "life 1"; std::to_string on a floating-point amount would
            // add six decimals.
            events.push_back("reward " + r.Type + " " + std::to_string(static_cast<int>(r.Amount)));
        };
        ad->OnAdClosed += [&](RewardedAd&, const EventArgs&) { events.push_back("closed"); };
        ad->LoadAd({});
        Settle();
        ad->Show();
        Watch(c.watched);
        CloseAd();
        EXPECT_EQ(events, c.heard) << "watched " << c.watched << " s";
    }
}

TEST_F(PrimaryAdsTest, TheCloseButtonWaitsAFewSecondsAndTheAdSaysItIsOne) {
    // The game's own unit, and the network's published test unit, which is marked as a test ad too.
    for (const char* unit : {"unit", "ca-app-pub-3940256099942544/5224354917"}) {
        SCOPED_TRACE(unit);
        StandInAds ads(AlwaysServing());
        auto ad = std::make_shared<RewardedAd>(unit);
        ad->LoadAd({});
        Settle();
        ad->Show();
        adkit::AdOverlay* overlay = adkit::AdOverlay::Showing();
        ASSERT_NE(overlay, nullptr);
        engine::GameObject& layer = overlay->Object();
        const engine::GameObject* mark = layer.FindInSubtree("AdMark");
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->ActiveInHierarchy());
        const engine::GameObject* markText = mark->FindChild("Text");
        ASSERT_NE(markText, nullptr);
        ASSERT_NE(markText->GetComponent<engine::Label>(), nullptr);
        EXPECT_EQ(markText->GetComponent<engine::Label>()->text, "Ad");
        EXPECT_GT(markText->GetComponent<engine::Label>()->color.a, 0.0f);
        const engine::GameObject* testMark = layer.FindInSubtree("TestMark");
        // Checks both directions: the published test unit must carry the mark and the game's own
        // unit must not.
        EXPECT_EQ(testMark != nullptr, std::string(unit) != "unit");
        if (testMark != nullptr) {
            EXPECT_EQ(testMark->GetComponent<engine::Label>()->text, "test ad");
        }

        // After 30 frames the button is still hidden, and after 40 more, 70 in all, it is out.
        // Close is tried at both points, since calling it directly must obey the same wait as the
        // button.
        StepFrames(30);
        EXPECT_FALSE(overlay->CloseButton()->ActiveSelf());
        overlay->Close();
        EXPECT_NE(adkit::AdOverlay::Showing(), nullptr) << "no closing before the button shows";
        StepFrames(40);
        EXPECT_TRUE(overlay->CloseButton()->ActiveSelf());
        overlay->Close();
        StepFrames(1);
        EXPECT_EQ(adkit::AdOverlay::Showing(), nullptr);
    }
}

TEST_F(PrimaryAdsTest, WhileAnAdShowsTheSoundIsPausedAndComesBackAfter) {
    StandInAds ads(AlwaysServing());
    auto ad = std::make_shared<InterstitialAd>("unit");
    ad->LoadAd({});
    Settle();
    EXPECT_FALSE(engine.Audio().Paused());
    ad->Show();
    // The pause takes hold within Show itself, with no frame in between.
    EXPECT_TRUE(engine.Audio().Paused());
    Watch(1.0);
    CloseAd();
    EXPECT_FALSE(engine.Audio().Paused());
}

TEST_F(PrimaryAdsTest, AFailedShowReportsAndShowsNothing) {
    StandInAds ads(FailingShows());
    const std::shared_ptr<RewardedAd> ad = LoadedRewarded();
    ad->Show();
    EXPECT_EQ(adkit::AdOverlay::Showing(), nullptr);
    // The failure is reported a frame after the call, like the other events.
    StepFrames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failed"});
}

TEST_F(PrimaryAdsTest, AnAdDestroyedRightAfterAFailedShowHearsNothingOfIt) {
    StandInAds ads(FailingShows());
    const std::shared_ptr<RewardedAd> ad = LoadedRewarded();
    ad->Show();
    // Comes between the failed show and the frame that would report it, so the waiting event has
    // to be discarded.
    ad->Destroy();
    // One frame is enough to deliver a failure, so two leave no doubt that it was dropped.
    StepFrames(2);
    EXPECT_TRUE(events.empty());
}

TEST_F(PrimaryAdsTest, ADroppedOrDestroyedAdHearsNothingMore) {
    StandInAds ads(AlwaysServing());
    int heard = 0;
    auto kept = std::make_shared<InterstitialAd>("unit");
    kept->OnAdLoaded += [&](InterstitialAd&, const EventArgs&) { ++heard; };
    kept->LoadAd({});
    // The load is still unanswered here. This ad is destroyed but its object lives on, whereas the
    // next one loses its last reference held by the test.
    kept->Destroy();
    auto dropped = std::make_shared<InterstitialAd>("unit");
    dropped->OnAdLoaded += [&](InterstitialAd&, const EventArgs&) { ++heard; };
    dropped->LoadAd({});
    dropped.reset();
    // Gives both answers their chance to arrive; without it the count would be zero for want of
    // time.
    Settle();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(kept->IsLoaded());
}

TEST_F(PrimaryAdsTest, InitialisationCompletesOnTheMainThreadAfterTheLatency) {
    StandInAds ads(AlwaysServing());
    bool done = false;
    MobileAds::SetRequestConfiguration(
        RequestConfiguration::Builder().SetTestDeviceIds({"SIMULATOR"}).build());
    MobileAds::Initialize([&](const InitializationStatus&) { done = true; });
    // The callback must not run inside Initialize, even when the answer needs no clock time.
    EXPECT_FALSE(done);
    Settle();
    EXPECT_TRUE(done);
    EXPECT_TRUE(MobileAds::Initialized());
    EXPECT_TRUE(MobileAds::ServesTestAds());
}

} // namespace
} // namespace sdk::test
