// The secondary network's stand-in: placements become ready after it has started, a show is
// reported as started and then finished, skipped or failed, and a placement is ready again some
// time after a show. Every listener call comes on the main thread.

#include "StandInAds.hpp"

#include "engine/input/Input.hpp"
#include "tests/engine/EngineTestFixture.hpp"

#include <string>
#include <thread>
#include <vector>

namespace sdk::test {
namespace {

using namespace sdk::secondaryads;

class Recorder final : public IAdsListener {
public:
    void OnAdsReady(const std::string& p) override { Note("ready " + p); }
    void OnAdsDidError(const std::string& m) override { Note("error " + m); }
    void OnAdsDidStart(const std::string& p) override { Note("start " + p); }
    void OnAdsDidFinish(const std::string& p, ShowResult r) override {
        Note("finish " + p +
             (r == ShowResult::Finished  ? " finished"
              : r == ShowResult::Skipped ? " skipped"
                                         : " failed"));
    }
    void Note(std::string what) {
        // Once set, the flag stays set, so a single call from another thread shows at the end of
        // the test.
        offMainThread = offMainThread || std::this_thread::get_id() != mainThread;
        heard.push_back(std::move(what));
    }
    std::vector<std::string> heard;
    // Taken when the fixture is built, on the thread that runs the test and steps the engine.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
};

class SecondaryAdsTest : public engine::test::EngineTestFixture {
protected:
    void SetUp() override {
        OpenScene([](engine::Scene&) {});
        StepFrames(1);
    }
    void Start(const adkit::AdSettings& s) {
        ads.emplace(s);
        Advertisement::AddListener(&recorder);
        Advertisement::Initialize("game", true);
    }
    void TearDown() override { ads.reset(); }
    void Settle() { StandInAds::Settle(engine); }
    void WatchAndClose(double seconds) {
        StepSeconds(seconds);
        adkit::AdOverlay* ad = adkit::AdOverlay::Showing();
        ASSERT_NE(ad, nullptr);
        engine.GetInput().ClickControl(*ad->CloseButton());
        StepFrames(1);
        Settle();
    }

    std::optional<StandInAds> ads;
    Recorder recorder;
};

TEST_F(SecondaryAdsTest, PlacementsOfTheSettingsAreReadyOnceStartedAndOthersWhenFirstAskedAbout) {
    adkit::AdSettings s = AlwaysServing();
    s.secondary.latency = 1.0;
    s.secondary.placements = {"inter"};
    Start(s);
    EXPECT_FALSE(Advertisement::IsReady("inter"));
    engine::Clock::Advance(1.0);
    Settle(); // started
    // Starting and loading each take their own 1 s. This second round lets the loads that follow
    // the start get going before the clock moves again.
    Settle();
    engine::Clock::Advance(1.0);
    Settle();
    EXPECT_TRUE(Advertisement::IsReady("inter"));
    // Asking is not without effect: it makes the placement known and begins its load, which is why
    // "reward" is ready one second later.
    EXPECT_FALSE(Advertisement::IsReady("reward")) << "unknown until asked";
    engine::Clock::Advance(1.0);
    Settle();
    EXPECT_TRUE(Advertisement::IsReady("reward"));
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"ready inter", "ready reward"}));
    EXPECT_FALSE(recorder.offMainThread);
}

TEST_F(SecondaryAdsTest, AShowStartsThenFinishesOrIsSkippedAndIsReadyAgainLater) {
    adkit::AdSettings s = AlwaysServing();
    s.secondary.placements = {"inter", "rewardedvideo"};
    s.secondary.readyAgain = 30.0;
    Start(s);
    Settle();
    Settle();
    ASSERT_TRUE(Advertisement::IsReady("inter"));
    // Drops the ready lines of the start, leaving only what the shows cause.
    recorder.heard.clear();
    Advertisement::Show("inter");
    EXPECT_FALSE(Advertisement::IsReady("inter"));
    WatchAndClose(1.2); // closed early: skipped
    Advertisement::Show("rewardedvideo");
    WatchAndClose(3.1); // watched to the end: finished
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"start inter", "finish inter skipped", "start rewardedvideo",
                                        "finish rewardedvideo finished"}));
    EXPECT_FALSE(Advertisement::IsReady("inter"));
    // 29 s is short of the 30 s wait, and the further 1.5 s makes 30.5 s, just past it.
    engine::Clock::Advance(29.0);
    Settle();
    EXPECT_FALSE(Advertisement::IsReady("inter"));
    engine::Clock::Advance(1.5);
    Settle();
    EXPECT_TRUE(Advertisement::IsReady("inter"));
}

TEST_F(SecondaryAdsTest, ShowingAPlacementThatIsNotReadyOrThatFailsReportsAFailedShow) {
    adkit::AdSettings s = AlwaysServing();
    s.secondary.failShow = 1.0;
    s.secondary.placements = {"inter"};
    Start(s);
    // A show that cannot happen still ends in a finish call, after the error, so a caller waiting
    // for the end of a show is not left hanging.
    Advertisement::Show("inter"); // not started yet
    Settle();
    Settle();
    ASSERT_TRUE(Advertisement::IsReady("inter"));
    Advertisement::Show("inter");
    EXPECT_EQ(adkit::AdOverlay::Showing(), nullptr);
    Settle();
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"error not ready: inter", "finish inter failed", "ready inter",
                                        "error show failed: inter", "finish inter failed", "ready inter"}))
        << "ready again at once after the failed show";
}

TEST_F(SecondaryAdsTest, ANetworkWithoutFillReportsErrorsAndKeepsTrying) {
    adkit::AdSettings s = AlwaysServing();
    s.secondary.fill = 0.0;
    s.secondary.readyAgain = 10.0;
    s.secondary.placements = {"inter"};
    Start(s);
    Settle();
    Settle();
    EXPECT_FALSE(Advertisement::IsReady("inter"));
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"error no fill: inter"});
    // Changed in the current settings and not in the local copy, so that the next attempt finds
    // fill.
    adkit::AdSettings::Current().secondary.fill = 1.0;
    // The readyAgain time also spaces the attempts after a load without fill; no new call from the
    // game is needed.
    engine::Clock::Advance(10.0);
    Settle();
    EXPECT_TRUE(Advertisement::IsReady("inter"));
}

} // namespace
} // namespace sdk::test
