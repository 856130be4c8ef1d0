// Clips made on a worker thread: a source asked to play waits for its clip and starts once it is in.

#include "EngineTestFixture.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/Synth.hpp"

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::test {
namespace {

// The test holds the promise that a worker thread would keep, so it decides in which frame the
// clip arrives or fails.
class PendingClipTest : public EngineTestFixture {
protected:
    void SetUp() override {
        OpenScene([this](Scene& s) {
            source = &s.CreateObject("Music").AddComponent<AudioSource>();
            source->loop = true;
            source->clip = std::make_shared<AudioClip>("music", made.get_future());
        });
        StepFrames(1);
    }
    // The log gets the clip's name at each start, so a play started twice would count 2 and one
    // still waiting 0.
    long Started() const {
        const auto& log = const_cast<Engine&>(engine).Audio().PlayLog();
        return std::count(log.begin(), log.end(), std::string("music"));
    }
    std::promise<std::vector<int16_t>> made;
    AudioSource* source = nullptr;
};

TEST_F(PendingClipTest, PlayWaitsForTheClipThenStartsOnce) {
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "asked to play: on its way";
    StepFrames(3);
    EXPECT_EQ(Started(), 0) << "nothing to play yet";
    // 88200 samples, two to a frame, are 44100 frames, which make up the one second checked below.
    made.set_value(std::vector<int16_t>(44100 * 2, 100));
    StepFrames(1);
    EXPECT_EQ(Started(), 1) << "started in the frame after the clip arrived";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->clip->Seconds(), 1.0);
    // More frames follow because one start must use the request up; if it were still pending, the
    // clip would start again.
    StepFrames(3);
    EXPECT_EQ(Started(), 1);
}

TEST_F(PendingClipTest, StoppedWhileWaitingStaysSilent) {
    source->Play();
    // Stop takes back the request itself, so a clip that comes in later has nobody waiting for it.
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    made.set_value(std::vector<int16_t>(100, 1));
    StepFrames(2);
    EXPECT_EQ(Started(), 0);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(PendingClipTest, AClipThatFailedIsNeverPlayed) {
    source->Play();
    made.set_exception(std::make_exception_ptr(std::runtime_error("line 3: bad pitch")));
    // The failure is picked up and reported during a frame, so capturing has to begin before the
    // steps.
    testing::internal::CaptureStderr();
    StepFrames(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sound \"music\" unavailable: line 3: bad pitch"), std::string::npos) << err;
    EXPECT_EQ(Started(), 0);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "an empty clip does not pretend to play";
}

// A streamed clip (the music) fills the mixer's buffer from its stream: at its volume, round the
// loop when it loops, once and then silence when it does not.
TEST(StreamedClipTest, FillsTheMixerFromItsStream) {
    const char* recipe =
        "tempo 240\nsteps 1\nloop 1\nvoice a\n wave triangle\npattern p\n a C4 E4 G4 C5\norder p\n";
    const Synth::Pcm whole = Synth::Render(recipe);
    const int64_t frames = static_cast<int64_t>(whole.samples.size() / 2);
    std::promise<std::unique_ptr<Synth::Stream>> made;
    AudioClip clip("music", made.get_future());
    EXPECT_FALSE(clip.Ready());
    made.set_value(std::make_unique<Synth::Stream>(recipe));
    ASSERT_TRUE(clip.Ready());
    ASSERT_TRUE(clip.Streamed());
    EXPECT_DOUBLE_EQ(clip.Seconds(), whole.Seconds());

    // The looping run ends 32 frames into its third round, so the second run also shows that
    // StartStream goes back to the beginning.
    for (const bool loop : {true, false}) {
        clip.StartStream(loop, 0.5f);
        // Room for the tune twice in stereo and 64 samples more: enough to pass the loop's seam
        // twice, or to hear silence after a single play.
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2 * 2 + 64);
        for (size_t at = 0; at < out.size(); at += 1024) {
            const size_t n = std::min<size_t>(1024, out.size() - at);
            // The size is given in bytes, as in SDL's audio callback: 1024 samples are 2048 bytes.
            clip.FillFromStream(reinterpret_cast<unsigned char*>(out.data() + at), static_cast<int>(n * 2));
        }
        for (size_t i = 0; i < out.size(); ++i) {
            const bool played = loop || i < whole.samples.size();
            // The scaled sample is cut towards zero, not rounded: -3 at half volume is -1.5 and
            // becomes -1.
            const int expected =
                played ? static_cast<int16_t>(whole.samples[i % whole.samples.size()] * 0.5f) : 0;
            if (out[i] != expected) {
                ADD_FAILURE() << (loop ? "looping" : "once") << ": sample " << i << " is " << out[i]
                              << ", not " << expected;
                break;
            }
        }
        EXPECT_EQ(clip.StreamFinished(), !loop);
    }
}

} // namespace
} // namespace engine::test
