// The mixer behind the audio device, driven the way SDL's audio thread drives it: buffer after buffer.

#include "audio/Mixer.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/Synth.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine::test {
namespace {

constexpr int Buffer = 1024; // frames SDL asks for at a time

// Mixes `frames` stereo frames, a buffer at a time, over a buffer full of noise (the mixer must write
// every sample).
std::vector<int16_t> MixFor(Mixer& mixer, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, int16_t{0x5555});
    for (int at = 0; at < frames; at += Buffer) {
        // The last call takes what is left: 4000 frames go as three times 1024 and then 928. The
        // offset is doubled because a frame is two samples.
        mixer.Mix(out.data() + 2 * at, std::min(Buffer, frames - at));
    }
    return out;
}

// A stereo clip whose frame i holds `at(i)` on both sides.
template <class F> std::vector<int16_t> Clip(int frames, F at) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(at(i)));
        samples.push_back(static_cast<int16_t>(at(i)));
    }
    return samples;
}

std::vector<int16_t> Level(int frames, int level) {
    return Clip(frames, [level](int) { return level; });
}

// The mixer counts in stereo frames, the vectors in samples: 6000 samples are 3000 frames.
int64_t Frames(const std::vector<int16_t>& samples) {
    return static_cast<int64_t>(samples.size() / 2);
}

TEST(MixerTest, AClipComesOutAsItIsThenSilence) {
    Mixer mixer;
    EXPECT_EQ(MixFor(mixer, 300), std::vector<int16_t>(600, 0)) << "nothing plays: silence";
    // The values jump about between -1000 and 1000 and do not repeat within 2001 frames, so a
    // frame skipped, doubled or shifted spoils the match.
    const auto clip = Clip(3000, [](int i) { return (i * 37) % 2001 - 1000; });
    const int channel = mixer.Play(clip.data(), Frames(clip), false, 1.0f);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(mixer.Playing(channel));
    // The clip ends inside the third buffer, at frame 3000 of 3072, so the rest of that buffer has
    // to be silence too.
    const auto out = MixFor(mixer, 4000);
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 6000, out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_FALSE(mixer.Playing(channel)) << "it ended by itself";
    EXPECT_FALSE(mixer.Busy(channel));
}

TEST(MixerTest, ALoopingClipGoesRoundUntilStopped) {
    Mixer mixer;
    // 700 frames are fewer than a buffer, so the loop's seams at frames 700, 1400 and 2100 all
    // fall inside buffers, none on an edge.
    const auto clip = Clip(700, [](int i) { return i - 350; });
    const int channel = mixer.Play(clip.data(), Frames(clip), true, 1.0f);
    const auto out = MixFor(mixer, 2500);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], clip[i % clip.size()]) << "sample " << i;
    }
    EXPECT_TRUE(mixer.Playing(channel));
}

// Each source's volume scales its clip; loud clips together stop at the 16-bit range instead of
// wrapping round to the other sign (which is a loud crack).
TEST(MixerTest, VolumesScaleAndLoudSoundsSaturate) {
    struct Case {
        int a, b;
        float volumeA, volumeB;
        int expected;
    };
    // The second case is 1000 * 0.8 + 3000 * 0.25 = 800 + 750 = 1550. In the fifth, the sum of the
    // two extremes is in range and comes out as -1. The last one asks for volumes outside 0 to 1,
    // which count as 1 and 0, so only the first clip's 25000 is left.
    for (const Case& c : {Case{20000, 0, 0.5f, 1.0f, 10000}, Case{1000, 3000, 0.8f, 0.25f, 1550},
                          Case{30000, 30000, 1.0f, 1.0f, 32767}, Case{-30000, -30000, 1.0f, 1.0f, -32768},
                          Case{32767, -32768, 1.0f, 1.0f, -1}, Case{25000, 25000, 1.0f, 0.0f, 25000},
                          Case{25000, 25000, 2.0f, -1.0f, 25000}}) {
        Mixer mixer;
        const auto a = Level(500, c.a);
        const auto b = Level(500, c.b);
        mixer.Play(a.data(), Frames(a), false, c.volumeA);
        mixer.Play(b.data(), Frames(b), false, c.volumeB);
        const auto out = MixFor(mixer, 500);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](int16_t s) { return s == c.expected; }))
            << c.a << " at " << c.volumeA << " with " << c.b << " at " << c.volumeB << " gives " << out[0]
            << ", not " << c.expected;
    }
}

TEST(MixerTest, AStoppedSoundFadesOutWithoutAJump) {
    Mixer mixer;
    const auto clip = Level(100, 20000);
    const int channel = mixer.Play(clip.data(), Frames(clip), true, 1.0f);
    // The sound has to be at its full level before the stop, since the first step of the fade is
    // measured from 20000.
    MixFor(mixer, 300);
    mixer.Stop(channel);
    EXPECT_FALSE(mixer.Playing(channel)) << "stopped is no longer playing";
    EXPECT_TRUE(mixer.Busy(channel)) << "but its samples are read until the fade is over";
    const auto out = MixFor(mixer, Buffer);
    int largestStep = 20000 - out[0];
    for (size_t i = 2; i < out.size(); i += 2) {
        largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
    }
    // An even fade drops 20000 / FadeFrames a frame; one more is allowed for rounding to whole
    // samples. A sound cut off would show a step of 20000.
    EXPECT_LE(largestStep, 20000 / Mixer::FadeFrames + 1);
    EXPECT_TRUE(
        std::all_of(out.begin() + 2 * Mixer::FadeFrames, out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_FALSE(mixer.Busy(channel));
}

TEST(MixerTest, PausingHoldsEverySoundWhereItIs) {
    Mixer mixer;
    // Each sample holds its own frame number, so the output tells how far the clip has got.
    const auto clip = Clip(20000, [](int i) { return i; });
    const int channel = mixer.Play(clip.data(), Frames(clip), false, 1.0f);
    MixFor(mixer, 500);
    mixer.SetPaused(true);
    const auto fading = MixFor(mixer, Buffer);
    EXPECT_TRUE(
        std::all_of(fading.begin() + 2 * Mixer::FadeFrames, fading.end(), [](int16_t s) { return s == 0; }));
    EXPECT_LE(std::abs(fading[0] - 500), 2) << "the pause fades from where the sound was";
    const auto waiting = Level(2 * Buffer, 1000);
    const int late = mixer.Play(waiting.data(), Frames(waiting), false, 1.0f);
    // Three buffers are 3072 frames, more than the 2048 of the waiting clip: had it run during the
    // pause, it would be over by now.
    const auto held = MixFor(mixer, 3 * Buffer);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(mixer.Playing(channel)) << "a paused sound still plays";
    EXPECT_TRUE(mixer.Playing(late)) << "one started while paused waits";

    mixer.SetPaused(false);
    const auto resumed = MixFor(mixer, Buffer);
    // Past the fade-in, the clip goes on from where it was held, not from its start nor past the pause.
    const int at = Mixer::FadeFrames + 10;
    // Both sounds add up here: the first clip gives its held position plus `at`, the late one
    // gives 1000. A clip held at frame 700 would read 1700 + at, which leaves 700. The clip may
    // move on while the pause fades it out, but not by a whole buffer, hence the upper bound.
    const int went = resumed[2 * at] - 1000 - at;
    EXPECT_GE(went, 500) << resumed[2 * at];
    EXPECT_LT(went, 500 + Buffer) << resumed[2 * at];
    EXPECT_EQ(resumed[2 * at + 2] - resumed[2 * at], 1);
}

TEST(MixerTest, AStopWhilePausedEndsAtOnce) {
    Mixer mixer;
    const auto clip = Level(100, 5000);
    const int channel = mixer.Play(clip.data(), Frames(clip), true, 1.0f);
    mixer.SetPaused(true);
    // This buffer takes the pause's own fade to its end. A stop before it would meet a sound that
    // is still heard.
    MixFor(mixer, Buffer);
    mixer.Stop(channel);
    MixFor(mixer, Buffer);
    EXPECT_FALSE(mixer.Busy(channel)) << "nothing is heard, so nothing has to fade";
    mixer.SetPaused(false);
    const auto after = MixFor(mixer, Buffer);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

TEST(MixerTest, EveryChannelBusyDropsTheNextClipUntilOneEnds) {
    Mixer mixer;
    const auto clip = Level(100, 10);
    for (int i = 0; i < Mixer::ClipChannels; ++i) {
        // Channels are given out from 0 upwards, and a full mixer answers -1 instead of cutting
        // off a sound.
        EXPECT_EQ(mixer.Play(clip.data(), Frames(clip), false, 1.0f), i);
    }
    EXPECT_EQ(mixer.Play(clip.data(), Frames(clip), false, 1.0f), -1);
    EXPECT_EQ(mixer.Play(nullptr, 0, false, 1.0f), -1) << "nothing to play";
    // Every channel adds its 10, and 200 frames are twice the clip's length, so all of them end
    // within this one call.
    const auto out = MixFor(mixer, 200);
    EXPECT_EQ(out[0], 10 * Mixer::ClipChannels);
    EXPECT_EQ(mixer.Play(clip.data(), Frames(clip), false, 1.0f), 0) << "free again once it ended";
}

TEST(MixerTest, DropEndsAChannelAtOnce) {
    Mixer mixer;
    const auto clip = Level(100, 3000);
    const int channel = mixer.Play(clip.data(), Frames(clip), true, 1.0f);
    MixFor(mixer, 200);
    // Unlike Stop, this leaves no fade to finish: the channel is free before the next Mix.
    mixer.Drop(channel);
    EXPECT_FALSE(mixer.Busy(channel));
    const auto out = MixFor(mixer, 200);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// The same recipe is rendered whole and played as a stream, so the rendering serves as the
// reference for the stream.
const char* const Tune =
    "tempo 240\nsteps 1\nloop 1\nvoice a\n wave triangle\npattern p\n a C4 E4 G4 C5\norder p\n";

std::shared_ptr<AudioClip> Streamed() {
    std::promise<std::unique_ptr<Synth::Stream>> made;
    auto clip = std::make_shared<AudioClip>("music", made.get_future());
    made.set_value(std::make_unique<Synth::Stream>(Tune));
    // Once the promise is kept, asking Ready lets the clip take its stream in, so callers get one
    // that can play at once.
    clip->Ready();
    return clip;
}

// Playing the stream again while it plays fades the old play out and then starts from the beginning.
TEST(MixerTest, TheStreamRestartsFromItsStartAfterAFade) {
    const Synth::Pcm whole = Synth::Render(Tune);
    const auto clip = Streamed();
    Mixer mixer;
    mixer.PlayStream(*clip, true, 1.0f);
    // 3000 frames are 6000 samples, so sample 6000 of the rendering is the one due next when the
    // restart comes.
    const auto first = MixFor(mixer, 3000);
    ASSERT_TRUE(std::equal(first.begin(), first.end(), whole.samples.begin()));
    mixer.PlayStream(*clip, true, 1.0f);
    EXPECT_TRUE(mixer.Playing(Mixer::StreamChannel));
    const auto again = MixFor(mixer, 4 * Buffer);
    int largestStep = std::abs(again[0] - whole.samples[6000]);
    for (int i = 2; i < 2 * Mixer::FadeFrames; ++i) {
        largestStep = std::max(largestStep, std::abs(again[i] - again[i - 2]));
    }
    EXPECT_LT(largestStep, 2000) << "no click where the old play gives way";
    // The new play's first sample is looked for rather than assumed: the tune's first 2000 samples
    // must turn up after the fade, yet still begin within the first buffer.
    const auto from =
        std::search(again.begin(), again.end(), whole.samples.begin(), whole.samples.begin() + 2000);
    ASSERT_NE(from, again.end()) << "the new play starts from the beginning";
    EXPECT_GE(from - again.begin(), 2 * Mixer::FadeFrames);
    EXPECT_LT(from - again.begin(), 2 * Buffer);
}

// The player's two volumes: the effects follow one, the music the other, and a change reaches what
// already sounds with a ramp, not a jump.
TEST(MixerTest, TheEffectsAndTheMusicVolumesScaleTheirOwnSoundsOnly) {
    const Synth::Pcm whole = Synth::Render(Tune);
    const auto clip = Streamed();
    const auto effect = Level(40000, 10000);
    Mixer mixer;
    mixer.SetVolumes(0.5f, 0.0f);
    MixFor(mixer, 16); // the audio thread runs on while nothing sounds
    mixer.PlayStream(*clip, true, 1.0f);
    mixer.Play(effect.data(), Frames(effect), true, 1.0f);
    auto out = MixFor(mixer, 2 * Buffer);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 5000; }))
        << "the muted music adds nothing; the effect sounds at half: " << out[0];

    mixer.SetVolumes(0.0f, 1.0f);
    out = MixFor(mixer, 4 * Buffer);
    int largestStep = std::abs(out[0] - 5000);
    for (int i = 2; i < 2 * Mixer::FadeFrames; i += 2) {
        largestStep = std::max(largestStep, std::abs((out[i] - out[i - 2])));
    }
    EXPECT_LT(largestStep, 2000) << "no click when the volumes change";
    const size_t late = 2 * 3 * Buffer; // long after the ramp: the music alone, as it was rendered
    // 400 samples that match the rendering exactly leave no room for a rest of the effect or a
    // lower volume. Searching spares working out which part of the tune is playing by now.
    const auto found =
        std::search(whole.samples.begin(), whole.samples.end(), out.begin() + late, out.begin() + late + 400);
    EXPECT_NE(found, whole.samples.end()) << "the effect is silent and the music plays at full volume";

    mixer.SetVolumes(7.0f, -3.0f); // clamped to 1 and 0
    out = MixFor(mixer, 2 * Buffer);
    // The last sample is well past the ramp: the effect's 10000 at full volume and nothing from
    // the music.
    EXPECT_EQ(out.back(), 10000);
}

TEST(MixerTest, AStreamThatDoesNotLoopEndsByItself) {
    const Synth::Pcm whole = Synth::Render(Tune);
    const auto clip = Streamed();
    Mixer mixer;
    mixer.PlayStream(*clip, false, 1.0f);
    // The samples hold both sides, so half their number is the tune's length in frames. Two
    // buffers more let the mixer run past the end.
    MixFor(mixer, static_cast<int>(whole.samples.size() / 2) + 2 * Buffer);
    EXPECT_FALSE(mixer.Playing(Mixer::StreamChannel));
    EXPECT_FALSE(mixer.Busy(Mixer::StreamChannel));
}

// The real device, on SDL's dummy driver (silent, but its audio thread runs the mixer).
class OpenDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its audio starts, so it has to be set before the device is
        // made. The 1 replaces a value that is already there.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        device = std::make_unique<AudioDevice>(false);
        if (!device->IsOpen()) {
            GTEST_SKIP() << "no audio driver";
        }
    }
    std::unique_ptr<AudioDevice> device;
};

TEST_F(OpenDeviceTest, PlayStopAndPauseAnswerAsTheSilentDeviceDoes) {
    auto clip = std::make_shared<AudioClip>("tone", Level(44100, 1000));
    const int channel = device->Play(*clip, true, 0.5f);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(device->IsPlaying(channel, *clip));
    device->SetPaused(true);
    EXPECT_TRUE(device->IsPlaying(channel, *clip)) << "paused still counts as playing";
    device->SetPaused(false);
    device->Stop(channel);
    // The answer changes at once, even though the audio thread may still be fading the sound out.
    EXPECT_FALSE(device->IsPlaying(channel, *clip));
    EXPECT_EQ(device->PlayLog(), std::vector<std::string>{"tone"});
}

// A clip may go while its channel still reads it (it fades out after a stop, or plays on): the
// device ends that channel first, so nothing reads freed samples.
TEST_F(OpenDeviceTest, AClipDestroyedWhileItSoundsIsLetGoFirst) {
    auto tone = std::make_unique<AudioClip>("tone", Level(44100, 1000));
    const int channel = device->Play(*tone, true, 1.0f);
    auto music = Streamed();
    EXPECT_EQ(device->Play(*music, true, 1.0f), AudioDevice::StreamChannel);
    SDL_Delay(30); // let the audio thread read both
    // Only the tone is stopped, and it goes straight away, before its fade has had time to end;
    // the music goes in full play.
    device->Stop(channel);
    tone.reset();
    music.reset();
    // The mixer hands out its lowest free channel, so getting the same number back means that
    // nothing holds it any more.
    auto next = std::make_unique<AudioClip>("next", Level(100, 1));
    EXPECT_EQ(device->Play(*next, false, 1.0f), channel) << "the channel was let go at once";
}

} // namespace
} // namespace engine::test
