/*
 * Renders recipe texts to 16-bit samples and measures the result, since exact waveforms are not
 * written down here. Small helpers turn the interleaved samples into frames, peaks, loudness,
 * pitch and jumps, and the tests compare these with what the recipe asks for. Shipped recipes are
 * read from the assets directory, the others stand inline. Further tests compare streamed reading
 * with whole rendering and check that malformed recipes raise a RecipeError with the right line.
 */
#include "engine/audio/Synth.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// A path set at build time wins. Otherwise the search climbs from the working directory until it
// finds assets/sounds, so the tests can run from a build folder inside the tree.
std::filesystem::path AssetsDir() {
#ifdef CRATEFALL_TEST_ASSETS
    return CRATEFALL_TEST_ASSETS;
#else
    for (std::filesystem::path dir = std::filesystem::current_path(); !dir.empty(); dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / "assets" / "sounds")) {
            return dir / "assets";
        }
        // The parent of a root directory is the root itself, not an empty path, so the loop
        // condition alone would not end the climb.
        if (dir == dir.parent_path()) {
            break;
        }
    }
    return "assets";
#endif
}

// A frame holds one sample for each channel, so 44100 stereo samples are 22050 frames.
int64_t Frames(const Synth::Pcm& pcm) {
    return static_cast<int64_t>(pcm.samples.size()) / pcm.channels;
}

// Samples are interleaved: in stereo, frame 10 of the right channel is index 21. The index is not
// checked, so callers keep frame below Frames(pcm).
int16_t At(const Synth::Pcm& pcm, int64_t frame, int channel) {
    return pcm.samples[static_cast<std::size_t>(frame * pcm.channels + channel)];
}

int Peak(const Synth::Pcm& pcm) {
    int peak = 0;
    for (const int16_t s : pcm.samples) {
        // The magnitude is taken as an int because that of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

double Rms(const Synth::Pcm& pcm) {
    double sum = 0.0;
    for (const int16_t s : pcm.samples) {
        sum += static_cast<double>(s) * s;
    }
    // An empty sound counts as silent; dividing by its size would give NaN.
    return pcm.samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(pcm.samples.size()));
}

// Upward zero crossings per second on the left channel, over frames [from, to).
double CrossingRate(const Synth::Pcm& pcm, int64_t from, int64_t to) {
    // Counting only upward crossings gives one for each cycle of a simple wave, so the rate reads
    // as hertz. It can be off by about one cycle over the range, which matters for short ranges:
    // one crossing in 0.05 s is 20 Hz. The range must not be empty.
    int crossings = 0;
    for (int64_t i = from + 1; i < to; ++i) {
        if (At(pcm, i - 1, 0) < 0 && At(pcm, i, 0) >= 0) {
            ++crossings;
        }
    }
    return crossings * static_cast<double>(pcm.sampleRate) / static_cast<double>(to - from);
}

// Largest jump between neighbouring samples of one channel, not counting the wrap from last to first.
int LargestStep(const Synth::Pcm& pcm, int channel) {
    int largest = 0;
    for (int64_t i = 1; i < Frames(pcm); ++i) {
        largest = std::max(largest, std::abs(At(pcm, i, channel) - At(pcm, i - 1, channel)));
    }
    return largest;
}

// The jump a looping player makes from the last sample back to the first.
int WrapStep(const Synth::Pcm& pcm, int channel) {
    return std::abs(At(pcm, 0, channel) - At(pcm, Frames(pcm) - 1, channel));
}

constexpr double FullScale = 32767.0;

// Turns decibels below full scale into a sample value, 20 dB for each factor of ten: -6 gives
// 32767 * 0.501 = 16422, and -12 gives 8231.
int PeakFor(double dbfs) {
    return static_cast<int>(std::lround(FullScale * std::pow(10.0, dbfs / 20.0)));
}

// --- the recipes the game ships ---

struct ShippedCase {
    const char* file;
    double minSeconds;
    double maxSeconds;
    // Peak level the recipe asks for, in decibels relative to full scale.
    double peakDb;
    // Chooses the check on the ending: a smooth wrap for music, a final zero for an effect.
    bool loops;
};

class ShippedRecipe : public testing::TestWithParam<ShippedCase> {};

TEST_P(ShippedRecipe, RendersAtMixerFormatWithinLengthAndLevel) {
    const ShippedCase& c = GetParam();
    const Synth::Pcm pcm = Synth::RenderFile(AssetsDir() / "sounds" / c.file);

    EXPECT_EQ(pcm.sampleRate, 44100);
    EXPECT_EQ(pcm.channels, 2);
    ASSERT_EQ(pcm.samples.size() % 2, 0u);
    EXPECT_GE(pcm.Seconds(), c.minSeconds);
    EXPECT_LE(pcm.Seconds(), c.maxSeconds);
    // The floor is about 655 of 32767. It catches a sound with one loud spike and little else,
    // which the peak check would accept.
    EXPECT_GT(Rms(pcm), 0.02 * FullScale) << "too quiet to be heard";
    EXPECT_LT(Peak(pcm), 32767);
    // Two units of slack leave room for rounding when the mix is scaled and turned into integers.
    EXPECT_NEAR(Peak(pcm), PeakFor(c.peakDb), 2);

    for (int channel = 0; channel < 2; ++channel) {
        if (c.loops) {
            // The repeat must not click: the jump from the last sample to the first is no bigger
            // than an ordinary step and small in absolute terms.
            EXPECT_LE(WrapStep(pcm, channel), LargestStep(pcm, channel));
            EXPECT_LT(WrapStep(pcm, channel), 0.03 * FullScale);
        } else {
            // A last sample away from zero would be heard as a click when playback stops.
            EXPECT_EQ(At(pcm, Frames(pcm) - 1, channel), 0) << "an effect must end in silence";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, ShippedRecipe,
                         testing::Values(ShippedCase{"collect.recipe", 0.15, 0.25, -3.0, false},
                                         ShippedCase{"collect2.recipe", 0.25, 0.35, -3.0, false},
                                         ShippedCase{"explode.recipe", 0.6, 0.9, -3.0, false},
                                         ShippedCase{"coins.recipe", 0.5, 0.6, -4.0, false},
                                         ShippedCase{"cheer.recipe", 0.8, 0.9, -4.0, false},
                                         ShippedCase{"music.recipe", 16.0, 32.0, -6.0, true}),
                         [](const testing::TestParamInfo<ShippedCase>& info) {
                             std::string name = info.param.file;
                             // Test names in GoogleTest may not contain a dot, so "music.recipe"
                             // becomes "music".
                             return name.substr(0, name.find('.'));
                         });

TEST(ShippedMusic, IsAWholeNumberOfBeatsAtItsTempo) {
    // Read the tempo back from the recipe so the check survives re-tuning the tune.
    std::ifstream in(AssetsDir() / "sounds" / "music.recipe");
    ASSERT_TRUE(in) << "music.recipe not found under " << AssetsDir();
    double bpm = 0.0;
    std::string word;
    // Reads word by word up to the first "tempo" and takes the number after it. If the word is
    // missing, bpm stays 0 and the assertion below stops the test.
    while (in >> word) {
        if (word == "tempo") {
            in >> bpm;
            break;
        }
    }
    ASSERT_GT(bpm, 0.0);
    const Synth::Pcm pcm = Synth::RenderFile(AssetsDir() / "sounds" / "music.recipe");
    // Seconds times beats per minute over 60: 16 s at 120 would be 32 beats. A fraction left over
    // would make the rhythm stumble at each repeat.
    const double beats = pcm.Seconds() * bpm / 60.0;
    EXPECT_NEAR(beats, std::round(beats), 1e-4);
}

// --- lengths ---

struct LengthCase {
    const char* name;
    const char* recipe;
    // Expected length in frames at 44100 per second, compared without tolerance.
    int64_t frames;
};

class RenderLength : public testing::TestWithParam<LengthCase> {};

TEST_P(RenderLength, IsExact) {
    const Synth::Pcm pcm = Synth::Render(GetParam().recipe);
    EXPECT_EQ(Frames(pcm), GetParam().frames);
}

// An effect lasts to its given length or its last release: 0.1 + 0.2 + 0.3 s is 26460 frames. At
// tempo 120 a beat is 0.5 s and a bar has four, so two bars are 4 s or 176400 frames. With the
// default of four steps to a beat, six steps played twice are 12 * 0.125 = 1.5 s or 66150 frames.
// A release of 3 s does not stretch a loop of 2 s, and a slot with patterns of eight and two steps
// lasts eight.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RenderLength,
    testing::Values(
        LengthCase{"EffectWithLength", "voice a\nplay a at 0 for 0.1 C5\nlength 0.5\n", 22050},
        LengthCase{"EffectRunsToLastRelease", "voice a\n adsr 0.01 0.1 0.5 0.3\nplay a at 0.1 for 0.2 C5\n",
                   26460},
        LengthCase{"MusicLoopInBars", "tempo 120\nloop 2\nvoice a\npattern p\n a x . . .\norder p\n", 176400},
        LengthCase{"MusicOnePassOfOrder", "tempo 120\nvoice a\npattern p\n a x . x . x .\norder p p\n",
                   66150},
        LengthCase{"MusicNoteLongerThanLoop",
                   "tempo 120\nsteps 1\nloop 1\nvoice a\n adsr 0 0 1 3\npattern p\n a x - - -\norder p\n",
                   88200},
        LengthCase{"SlotTakesLongestPattern",
                   "tempo 120\nvoice a\nvoice b\npattern long\n a x . . . x . . .\npattern short\n b x .\n"
                   "order long+short\n",
                   44100}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// --- what the parameters do to the sound ---

TEST(SynthPitch, NoteNamesAndFrequenciesAgree) {
    struct Case {
        const char* pitch;
        double hz;
    };
    const Case cases[] = {{"A4", 440.0},   {"a4", 440.0}, {"C5", 523.25},  {"A#3", 233.08},
                          {"Bb3", 233.08}, {"E2", 82.41}, {"300Hz", 300.0}};
    for (const Case& c : cases) {
        // The flat envelope and plain sine leave the pitch as the only source of crossings, and a
        // note of one second makes their count equal to the hertz.
        const Synth::Pcm pcm = Synth::Render(
            std::string("voice a\n wave sine\n adsr 0 0 1 0\nplay a at 0 for 1 ") + c.pitch + "\n");
        // One percent for tuning plus one crossing for the ends of the range: 440 Hz may read from
        // 434.6 to 445.4.
        EXPECT_NEAR(CrossingRate(pcm, 0, Frames(pcm)), c.hz, c.hz * 0.01 + 1.0) << c.pitch;
    }
}

TEST(SynthPitch, GlidesToTheSecondPitch) {
    const Synth::Pcm pcm = Synth::Render("voice a\n wave sine\n adsr 0 0 1 0\nplay a at 0 for 1 A3 -> A5\n");
    const int64_t n = Frames(pcm);
    const double early = CrossingRate(pcm, 0, n / 10);
    const double late = CrossingRate(pcm, n * 9 / 10, n);
    // The glide moves evenly in octaves, two of them in one second. The middle of the first tenth
    // is 0.1 octave up, about 236 Hz, and the middle of the last tenth is 0.1 octave below 880,
    // about 821 Hz.
    EXPECT_NEAR(early, 220.0 * std::exp2(0.1), 30.0);
    EXPECT_NEAR(late, 880.0 * std::exp2(-0.1), 60.0);
}

TEST(SynthPitch, VoiceSlideBendsEachPatternNote) {
    // A drum-style kick: each hit starts at its pitch and falls two octaves within 0.1 s.
    const Synth::Pcm pcm = Synth::Render(
        "tempo 60\nsteps 1\nvoice kick\n wave sine\n pitch 400Hz\n slide -24 0.1\n adsr 0 0 1 0\n"
        "pattern p\n kick x\norder p\n");
    // The first 2205 frames are half of the slide, from 400 down to 200 Hz, with an average near
    // 290. A voice that ignored its starting pitch would fall short of 250.
    EXPECT_GT(CrossingRate(pcm, 0, 2205), 250.0);
    // Two octaves below 400 Hz is 100 Hz, held after the slide. Over half a second one crossing is
    // worth 2 Hz, so the tolerance of 3 allows for one.
    EXPECT_NEAR(CrossingRate(pcm, 22050, 44100), 100.0, 3.0);
}

// How much of the energy sits in high frequencies: the RMS of the sample-to-sample difference
// relative to the RMS of the signal (grows with the spectrum's centre of mass).
double Brightness(const Synth::Pcm& pcm) {
    double sum = 0.0;
    for (int64_t i = 1; i < Frames(pcm); ++i) {
        const double d = At(pcm, i, 0) - At(pcm, i - 1, 0);
        sum += d * d;
    }
    // The floor of 1 under the RMS keeps a silent sound from dividing by zero.
    return std::sqrt(sum / static_cast<double>(Frames(pcm))) / std::max(Rms(pcm), 1.0);
}

TEST(SynthFilter, LowPassDullsAndHighPassBrightens) {
    // The filter line is put between the two strings because voice properties have to stand under
    // their voice, before the play line.
    const std::string plain = "voice a\n wave square\n adsr 0 0 1 0\n";
    const std::string play = "play a at 0 for 0.5 A3\n";
    const double open = Brightness(Synth::Render(plain + play));
    const double low = Brightness(Synth::Render(plain + " lowpass 400\n" + play));
    // The high-pass is tried on a triangle, whose overtones are weak, so that removing the
    // fundamental clearly raises the brightness. The low-pass gets a square, which has strong
    // overtones to lose.
    const double high =
        Brightness(Synth::Render("voice a\n wave triangle\n adsr 0 0 1 0\n highpass 3000\n" + play));
    const double triangle = Brightness(Synth::Render("voice a\n wave triangle\n adsr 0 0 1 0\n" + play));
    EXPECT_LT(low, open * 0.5);
    EXPECT_GT(high, triangle * 2.0);
}

TEST(SynthFilter, SweepClosesOverTime) {
    const Synth::Pcm pcm = Synth::Render("voice a\n wave noise\n adsr 0 0 1 0\n lowpass 15000 200 1\n"
                                         "play a at 0 for 1\n");
    // Copying the whole sound keeps its sample rate and channel count; only the samples are then
    // cut down.
    Synth::Pcm early = pcm;
    Synth::Pcm late = pcm;
    // One second of stereo is 88200 samples, so a tenth is 8820. The number is even, and both cuts
    // therefore begin on a left sample.
    const std::size_t tenth = pcm.samples.size() / 10;
    early.samples.assign(pcm.samples.begin(), pcm.samples.begin() + static_cast<std::ptrdiff_t>(tenth));
    late.samples.assign(pcm.samples.end() - static_cast<std::ptrdiff_t>(tenth), pcm.samples.end());
    EXPECT_GT(Brightness(early), Brightness(late) * 3.0);
}

TEST(SynthMix, PeakFollowsTheRecipeAndPanMovesTheVoice) {
    // A pan of -1 is fully left, so the right channel must hold exact zeros while the peak still
    // reaches the asked level.
    const Synth::Pcm pcm = Synth::Render("voice a\n wave saw\n pan -1\nplay a at 0 for 0.2 C4\npeak -12\n");
    EXPECT_NEAR(Peak(pcm), PeakFor(-12.0), 2);
    int right = 0;
    for (int64_t i = 0; i < Frames(pcm); ++i) {
        right = std::max(right, std::abs(static_cast<int>(At(pcm, i, 1))));
    }
    EXPECT_EQ(right, 0);
}

TEST(SynthMix, EnvelopeShapesTheNote) {
    // Attack 0.1 s, decay to half over 0.1 s, hold to 0.4 s, release 0.2 s.
    const Synth::Pcm pcm =
        Synth::Render("voice a\n wave sine\n adsr 0.1 0.1 0.5 0.2\nplay a at 0 for 0.4 A4\nlength 0.7\n");
    const auto levelNear = [&](double seconds) {
        // The window of 200 frames spans about two cycles of A4, at 100 frames each, so it catches
        // a crest wherever the wave stands.
        const int64_t centre = static_cast<int64_t>(seconds * 44100);
        int peak = 0;
        for (int64_t i = centre - 100; i < centre + 100; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(At(pcm, i, 0))));
        }
        return peak / static_cast<double>(Peak(pcm));
    };
    // The probes sit halfway up the attack, at its top, in the sustain, late in the release, and
    // after its end at 0.6 s. The given length of 0.7 s leaves frames to read there.
    EXPECT_NEAR(levelNear(0.05), 0.5, 0.05);
    EXPECT_NEAR(levelNear(0.1), 1.0, 0.05);
    EXPECT_NEAR(levelNear(0.3), 0.5, 0.05);
    EXPECT_LT(levelNear(0.55), 0.2);
    EXPECT_EQ(levelNear(0.65), 0.0);
}

TEST(SynthMix, RendersTheSameEveryTime) {
    const char* recipe = "voice n\n wave noise\nplay n at 0 for 0.1\n";
    // Noise has to start from the same state in each render, or two runs of one recipe would
    // differ.
    EXPECT_EQ(Synth::Render(recipe).samples, Synth::Render(recipe).samples);
}

TEST(SynthLoop, NoteCrossingTheEndWrapsToTheStart) {
    // One bar of four half-second steps; the note on the last step rings past the end.
    const Synth::Pcm pcm =
        Synth::Render("tempo 120\nsteps 1\nloop 1\nvoice a\n wave sine\n adsr 0.01 0 1 0.4\n"
                      "pattern p\n a . . . A4\norder p\n");
    ASSERT_EQ(Frames(pcm), 88200);
    EXPECT_GT(Peak(pcm), 0);
    int startPeak = 0;
    // The last step starts at 1.5 s and its release of 0.4 s begins at the loop's end. The first
    // 0.1 s of the loop is otherwise at rest, so sound found there can come only from the wrapped
    // tail.
    for (int64_t i = 0; i < 4410; ++i) {
        startPeak = std::max(startPeak, std::abs(static_cast<int>(At(pcm, i, 0))));
    }
    EXPECT_GT(startPeak, Peak(pcm) / 2) << "the release tail should continue at the start of the loop";
    EXPECT_LE(WrapStep(pcm, 0), LargestStep(pcm, 0));
}

// The mix is made a stretch of 32768 frames at a time: a note held across the seams carries on
// without a jump, and the seams do not move its loudness.
TEST(SynthMix, NotesRunOnAcrossTheStretchesOfTheMix) {
    // The note sounds from frame 22050 to 132300, so the seams at 32768, 65536 and 98304 all fall
    // where it is held at full level.
    const Synth::Pcm pcm =
        Synth::Render("voice a\n wave sine\n adsr 0.01 0 1 0.05\nplay a at 0.5 for 2.5 A4\n");
    ASSERT_GT(Frames(pcm), 3 * 32768);
    auto step = [&](int64_t i) { return std::abs(At(pcm, i + 1, 0) - At(pcm, i, 0)); };
    int largest = 0;
    // The reference stretch lies after the attack and before the first seam, so it shows the
    // steepest step the plain sine makes.
    for (int64_t i = 30000; i < 31000; ++i) {
        largest = std::max(largest, step(i));
    }
    for (const int64_t seam : {32768, 65536, 98304}) {
        // step(seam - 1) is the jump from the last frame of one stretch to the first of the next.
        // The extra 1 allows for rounding.
        EXPECT_LE(step(seam - 1), largest + 1) << seam;
        int around = 0;
        for (int64_t i = seam - 200; i < seam + 200; ++i) {
            around = std::max(around, std::abs(static_cast<int>(At(pcm, i, 0))));
        }
        EXPECT_GT(around, Peak(pcm) * 9 / 10) << seam;
    }
}

// Played as a stream, a sound comes out sample for sample as rendered whole, round its loop again
// and again for music, followed by silence for an effect.
TEST(SynthStream, ReadsExactlyWhatRenderMakes) {
    const std::pair<const char*, bool> recipes[] = {
        {"tempo 120\nsteps 1\nloop 1\nvoice a\n wave saw\n adsr 0.01 0.1 0.5 0.9\n"
         "pattern p\n a C4 E4 G4 A4\norder p\n",
         true},
        {"voice n\n wave noise\n lowpass 3000 200\nplay n at 0 for 1.4\n", false},
    };
    for (const auto& [recipe, loops] : recipes) {
        const Synth::Pcm whole = Synth::Render(recipe);
        Synth::Stream stream(recipe);
        ASSERT_EQ(stream.Frames(), Frames(whole));
        EXPECT_EQ(stream.Loops(), loops);
        // Two and a half lengths take music round its loop more than twice and carry an effect
        // well past its end.
        const int64_t total = stream.Frames() * 5 / 2;
        std::vector<int16_t> read(static_cast<size_t>(total) * 2);
        int64_t at = 0;
        int64_t before = 0;
        // The chunk sizes run 1, 11, 41, 131 and so on, staying between 1 and 4999, so reads begin
        // and end at uneven places, also across the loop point.
        for (int64_t chunk = 1; at < total; chunk = (chunk * 3 + 7) % 4999 + 1) {
            const int64_t n = std::min(chunk, total - at);
            before += stream.Read(read.data() + 2 * at, n);
            at += n;
        }
        // Read returns how many of the frames it was asked for lie before the end of the sound.
        // For music that is each one; for an effect the counts add up to its length.
        EXPECT_EQ(before, loops ? total : stream.Frames());
        for (int64_t i = 0; i < total; ++i) {
            const bool inside = loops || i < stream.Frames();
            const int16_t expected = inside ? whole.samples[static_cast<size_t>(i % stream.Frames()) * 2] : 0;
            if (read[static_cast<size_t>(i) * 2] != expected) {
                ADD_FAILURE() << (loops ? "music" : "effect") << ": frame " << i << " differs";
                // One report for each recipe is enough, since a shifted stream would differ in
                // nearly each frame after the first.
                break;
            }
        }
    }
}

TEST(SynthLoop, HoldsAndRestsSetNoteLengths) {
    // x - - . holds for three quarter-second steps, so the note is silent only in the last step.
    const Synth::Pcm pcm = Synth::Render("tempo 60\nvoice a\n wave sine\n adsr 0 0 1 0\n"
                                         "pattern p\n a x - - .\norder p\n");
    ASSERT_EQ(Frames(pcm), 44100);
    EXPECT_NE(At(pcm, 30000, 0), 0);
    // Three steps of 0.25 s end at frame 33075. The check starts about 7 ms later and runs to the
    // end of the fourth step.
    for (int64_t i = 33400; i < 44100; ++i) {
        ASSERT_EQ(At(pcm, i, 0), 0) << "frame " << i;
    }
}

// --- malformed recipes ---

struct BadCase {
    const char* name;
    const char* recipe;
    // Counted from 1, with comment and blank lines included.
    int line;
    // A piece of the message that must appear, not the whole text.
    const char* mentions;
};

class MalformedRecipe : public testing::TestWithParam<BadCase> {};

TEST_P(MalformedRecipe, ThrowsWithLineAndReason) {
    const BadCase& c = GetParam();
    try {
        Synth::Render(c.recipe);
        // Reached only if Render did not throw.
        FAIL() << "no error for: " << c.recipe;
    } catch (const RecipeError& e) {
        EXPECT_EQ(e.Line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
            << e.what();
    }
}

// Errors found after reading still name a useful line: a missing order gives the last line with
// content, and an empty pattern its own heading. LoopTooLong is 256 bars of 6 s, far above 120 s.
// TooMuchSound lasts 128 * 0.8 = 102.4 s and passes that limit, but its steps of 0.0125 s each
// start a note with a release of 10 s, so hundreds sound at once.
INSTANTIATE_TEST_SUITE_P(
    Recipes, MalformedRecipe,
    testing::Values(
        BadCase{"UnknownKeyword", "voice a\n  wobble 3\n", 2, "unknown keyword 'wobble'"},
        BadCase{"PropertyOutsideVoice", "# a comment\n  wave sine\n", 2, "belongs under a 'voice'"},
        BadCase{"BadNumber", "voice a\n  volume loud\n", 2, "bad number 'loud'"},
        BadCase{"TrailingJunkInNumber", "voice a\n  volume 0.5x\n", 2, "bad number"},
        BadCase{"NotANumber", "voice a\n  volume nan\n", 2, "bad number"},
        BadCase{"MissingValue", "voice a\n  adsr 0.1 0.1 0.5\n", 2, "missing value"},
        BadCase{"TooManyValues", "voice a\n  wave square 0.5 0.2\n", 2, "too many values"},
        BadCase{"DutyOnSine", "voice a\n  wave sine 0.3\n", 2, "only a square"},
        BadCase{"UnknownWave", "voice a\n  wave organ\n", 2, "unknown wave 'organ'"},
        BadCase{"VolumeOutOfRange", "voice a\n  volume 5\n", 2, "out of range"},
        BadCase{"CutoffOutOfRange", "voice a\n  lowpass 50000\n", 2, "out of range"},
        BadCase{"SustainAboveOne", "voice a\n  adsr 0 0 1.5 0\n", 2, "sustain"},
        BadCase{"NegativeDuration", "voice a\n\nplay a at 0 for -0.2 C4\n", 3, "greater than 0"},
        BadCase{"NegativeStart", "voice a\nplay a at -1 for 0.2\n", 2, "out of range"},
        BadCase{"BadPitch", "voice a\nplay a at 0 for 0.1 H4\n", 2, "bad pitch 'H4'"},
        BadCase{"PitchWithoutOctave", "voice a\nplay a at 0 for 0.1 C\n", 2, "bad pitch"},
        BadCase{"GlideWithoutTarget", "voice a\nplay a at 0 for 0.1 C4 ->\n", 2, "missing value"},
        BadCase{"PlayWithoutAt", "voice a\nplay a 0 for 0.1 C4\n", 2, "expected 'at'"},
        BadCase{"UnknownVoice", "voice a\nplay b at 0 for 0.1\n", 2, "unknown voice 'b'"},
        BadCase{"KeywordAsVoiceName", "voice play\n", 1, "bad voice name"},
        BadCase{"VoiceTwice", "voice a\nvoice a\n", 2, "defined twice"},
        BadCase{"EffectAndMusicMixed", "voice a\ntempo 120\nplay a at 0 for 0.1\n", 3, "cannot be both"},
        BadCase{"TempoTwice", "tempo 120\ntempo 130\n", 2, "already given on line 1"},
        BadCase{"TempoOutOfRange", "tempo 500\n", 1, "tempo 500 is out of range"},
        BadCase{"FractionalSteps", "steps 2.5\n", 1, "whole number"},
        BadCase{"BadStep", "tempo 120\nvoice a\npattern p\n  a x . Q9\norder p\n", 4, "bad pitch 'Q9'"},
        BadCase{"LaneBeforeVoice", "tempo 120\npattern p\n  lead x\n", 3, "unknown voice 'lead'"},
        BadCase{"UnevenLanes", "tempo 120\nvoice a\nvoice b\npattern p\n  a x . . .\n  b x .\norder p\n", 6,
                "'b' has 2 steps"},
        BadCase{"EmptyPattern", "tempo 120\nvoice a\npattern p\norder p\n", 3, "has no steps"},
        BadCase{"UnknownPatternInOrder", "tempo 120\nvoice a\npattern p\n  a x\norder p q\n", 5,
                "unknown pattern 'q'"},
        BadCase{"SlotSharesAVoice", "tempo 120\nvoice a\npattern p\n  a x\npattern q\n  a x\norder p+q\n", 7,
                "both play voice 'a'"},
        BadCase{"MusicWithoutOrder", "tempo 120\nvoice a\npattern p\n  a x\n\n", 4, "needs an 'order'"},
        BadCase{"MusicWithoutTempo", "voice a\npattern p\n  a x\norder p\n", 2, "needs a 'tempo'"},
        BadCase{"LoopTooLong", "tempo 40\nloop 256\nvoice a\npattern p\n  a x\norder p\n", 2,
                "limit is 120 s"},
        BadCase{"TooMuchSound",
                "tempo 300\nsteps 16\nloop 128\nvoice a\n  adsr 0 0 1 10\npattern p\n  a x\norder p\n", 8,
                "too much overlapping sound"},
        BadCase{"NothingToPlay", "# only a comment\n", 1, "nothing to play"}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST(SynthFile, ErrorsNameTheFile) {
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "cratefall-no-such.recipe";
    try {
        Synth::RenderFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const RecipeError& e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_NE(std::string(e.what()).find("cratefall-no-such.recipe"), std::string::npos) << e.what();
    }

    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / "cratefall-synth-test-bad.recipe";
    {
        // The stream lives in its own block so that it is closed and its text written out before
        // RenderFile opens the file.
        std::ofstream out(bad);
        out << "voice a\n  volume 9\n";
    }
    try {
        Synth::RenderFile(bad);
        FAIL() << "no error for a malformed file";
    } catch (const RecipeError& e) {
        EXPECT_EQ(e.Line(), 2);
        // The file name stands directly before the line number, so the message leads to the right
        // place.
        EXPECT_NE(std::string(e.what()).find("cratefall-synth-test-bad.recipe line 2"), std::string::npos)
            << e.what();
    }
    std::filesystem::remove(bad);
}

} // namespace
} // namespace engine
