// Sound generation: each note rendered with its wave, envelope, filters and vibrato, and the notes
// mixed a stretch at a time.
#include "audio/SynthInternal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

// sin(2 pi phase) for phase in [0, 1): a refined parabola, within 0.1 % and far cheaper than std::sin.
inline float FastSine(double phase) {
    const float q = static_cast<float>(phase) - 0.5f;
    float y = 8.0f * q - 16.0f * q * std::fabs(q);
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

// Smooths the jump of a naive saw or square edge so high notes do not alias into a harsh fizz.
inline float PolyBlep(double t, double dt) {
    if (t < dt) {
        const double x = t / dt;
        return static_cast<float>(x + x - x * x - 1.0);
    }
    if (t > 1.0 - dt) {
        const double x = (t - 1.0) / dt;
        return static_cast<float>(x * x + x + x + 1.0);
    }
    return 0.0f;
}

inline float OnePoleCoefficient(double cutoffHz) {
    const double w = 2.0 * std::numbers::pi * cutoffHz / SampleRate;
    return static_cast<float>(w / (1.0 + w));
}

// The first frame of the note, in the sound (a wrapped note starts at its place in the loop).
int64_t NoteStart(const NoteJob& job, const MixWindow& w) {
    return w.wrap ? job.start % w.frames : job.start;
}

// How far into the note (in frames, unwrapped) it still adds to the window; 0 when it misses it.
int64_t NoteReach(int64_t start, int64_t total, const MixWindow& w) {
    const int64_t end = w.begin + w.length;
    int64_t reach = 0;
    if (start < end && start + total > w.begin) {
        reach = std::min(start + total, end) - start;
    }
    if (w.wrap && start + total > w.begin + w.frames) {
        reach = std::min(start + total, end + w.frames) - start;
    }
    return reach;
}

// The note's loudness over its life, by sample from its start. Attack is linear; decay and release are
// quadratic ease-outs, which sound closer to a struck or plucked note than straight lines and still
// reach their target exactly.
class Envelope {
public:
    Envelope(const VoiceDef& v, double holdSeconds)
        : hold(std::max<int64_t>(1, std::llround(holdSeconds * SampleRate))),
          attack(std::llround(std::max(v.attack, MinAttackSeconds) * SampleRate)),
          decay(std::llround(v.decay * SampleRate)),
          release(std::llround(std::max(v.release, MinReleaseSeconds) * SampleRate)),
          invAttack(1.0 / static_cast<double>(attack)),
          invDecay(decay > 0 ? 1.0 / static_cast<double>(decay) : 0.0),
          invRelease(1.0 / static_cast<double>(release)), sustain(v.sustain), releaseFrom(HeldLevel(hold)) {}

    /// Samples from the start of the note to the end of its release.
    int64_t Total() const { return hold + release; }

    double LevelAt(int64_t i) const {
        if (i < hold) {
            return HeldLevel(i);
        }
        const double u = 1.0 - static_cast<double>(i - hold) * invRelease;
        return u > 0.0 ? releaseFrom * u * u : 0.0;
    }

private:
    double HeldLevel(int64_t i) const {
        if (i < attack) {
            return static_cast<double>(i) * invAttack;
        }
        if (i < attack + decay) {
            const double u = 1.0 - static_cast<double>(i - attack) * invDecay;
            return sustain + (1.0 - sustain) * u * u;
        }
        return sustain;
    }

    int64_t hold;
    int64_t attack;
    int64_t decay;
    int64_t release;
    double invAttack;
    double invDecay;
    double invRelease;
    double sustain;
    double releaseFrom;
};

// The note's frequency over time: its glide and its vibrato.
class PitchCurve {
public:
    PitchCurve(const NoteJob& job, const VoiceDef& v)
        : f0(job.f0), glideOctaves(std::log2(job.f1 / job.f0)), glideSeconds(job.glideSeconds),
          vibratoRate(v.vibratoRate), vibratoDepth(v.vibratoDepth), vibratoDelay(v.vibratoDelay) {}

    double HzAt(double t) const {
        double octaves = 0.0;
        if (glideOctaves != 0.0) {
            const double g = glideSeconds > 0.0 ? std::min(t / glideSeconds, 1.0) : 1.0;
            octaves += glideOctaves * g;
        }
        if (vibratoDepth > 0.0 && t > vibratoDelay) {
            octaves +=
                vibratoDepth / 12.0 * std::sin(2.0 * std::numbers::pi * vibratoRate * (t - vibratoDelay));
        }
        return f0 * std::exp2(octaves);
    }

private:
    double f0;
    double glideOctaves;
    double glideSeconds;
    double vibratoRate;
    double vibratoDepth;
    double vibratoDelay;
};

// The wave itself, a sample at a time; `inc` is the phase step of one sample (the frequency).
template <Wave W> struct Oscillator {
    double phase = 0.0;
    double inc = 0.0;
    double incStep = 0.0; // added to inc every sample, so the pitch moves in a line across a block
    double duty = 0.5;
    // Removing the pulse's DC offset keeps narrow pulses from thumping as the envelope moves.
    float pulseOffset = 0.0f;
    float pulseScale = 1.0f;
    uint32_t noiseState = 1;
    float noiseValue = 0.0f;

    Oscillator(double startInc, double pulseDuty, uint32_t seed)
        : inc(startInc), duty(pulseDuty), pulseOffset(static_cast<float>(2.0 * pulseDuty - 1.0)),
          pulseScale(1.0f / (1.0f + std::fabs(pulseOffset))), noiseState(seed | 1u) {}

    float Sample() const {
        if constexpr (W == Wave::Sine) {
            return FastSine(phase);
        } else if constexpr (W == Wave::Triangle) {
            return static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
        } else if constexpr (W == Wave::Saw) {
            return static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, inc);
        } else if constexpr (W == Wave::Square) {
            double fall = phase + 1.0 - duty;
            if (fall >= 1.0) {
                fall -= 1.0;
            }
            const float x = (phase < duty ? 1.0f : -1.0f) + PolyBlep(phase, inc) - PolyBlep(fall, inc);
            return (x - pulseOffset) * pulseScale;
        } else {
            return noiseValue;
        }
    }

    // Noise draws a new value each time the phase wraps, so its pitch is how often it changes.
    void Advance() {
        phase += inc;
        if (phase >= 1.0) {
            phase -= 1.0;
            if constexpr (W == Wave::Noise) {
                noiseState ^= noiseState << 13;
                noiseState ^= noiseState >> 17;
                noiseState ^= noiseState << 5;
                noiseValue = static_cast<float>(static_cast<int32_t>(noiseState)) * (1.0f / 2147483648.0f);
            }
        }
        inc += incStep;
    }
};

// The voice's one-pole high-pass and low-pass; the low-pass may sweep, a step per block.
class Filters {
public:
    Filters(const VoiceDef& v, double noteSeconds)
        : hasHighpass(v.highpass > 0.0), hasLowpass(v.lowFrom > 0.0),
          highCoef(hasHighpass ? OnePoleCoefficient(v.highpass) : 0.0f), highKeep(1.0f - highCoef),
          lowFrom(v.lowFrom), lowOctaves(hasLowpass ? std::log2(v.lowTo / v.lowFrom) : 0.0),
          lowSeconds(v.lowSeconds > 0.0 ? v.lowSeconds : noteSeconds) {}

    /// Moves the low-pass cutoff to where its sweep is `t` seconds into the note.
    void SweepTo(double t) {
        if (hasLowpass) {
            const double g = std::min(t / lowSeconds, 1.0);
            lowCoef = OnePoleCoefficient(std::min(lowFrom * std::exp2(lowOctaves * g), 22050.0));
            lowKeep = 1.0f - lowCoef;
        }
    }

    // Written as keep * state + coef * x so that only one multiply-add sits on the sample-to-sample
    // dependency chain.
    float Apply(float x) {
        if (hasHighpass) {
            highState = highKeep * highState + highCoef * x;
            x -= highState;
        }
        if (hasLowpass) {
            lowState = lowKeep * lowState + lowCoef * x;
            x = lowState;
        }
        return x;
    }

private:
    bool hasHighpass;
    bool hasLowpass;
    float highCoef;
    float highKeep;
    float highState = 0.0f;
    double lowFrom;
    double lowOctaves;
    double lowSeconds;
    float lowCoef = 1.0f;
    float lowKeep = 0.0f;
    float lowState = 0.0f;
};

// Renders one note of wave W into the window. Every sample is worked out from the start of the note
// (its phase and filters carry on), but only those inside the window are kept. Pitch and envelope
// move in straight lines across a control block; the filter cutoff steps from block to block.
template <Wave W> class NoteRenderer {
public:
    NoteRenderer(const NoteJob& job, const MixWindow& window)
        : job(job), window(window), envelope(*job.voice, job.hold), pitch(job, *job.voice),
          filters(*job.voice, static_cast<double>(envelope.Total()) / SampleRate),
          oscillator(IncAt(0.0), job.voice->duty, job.seed) {
        // Constant-power pan: a centred voice gets 0.707 on both sides.
        const VoiceDef& v = *job.voice;
        const double angle = (v.pan + 1.0) * std::numbers::pi / 4.0;
        gainL = static_cast<float>(std::cos(angle) * v.volume);
        gainR = static_cast<float>(std::sin(angle) * v.volume);
    }

    void Render() {
        const int64_t frames = window.frames;
        const int64_t total = envelope.Total();
        int64_t index = NoteStart(job, window);
        if (index >= frames) {
            return;
        }
        const int64_t reach = NoteReach(index, total, window);
        if (reach <= 0) {
            return;
        }
        for (int64_t blockStart = 0; blockStart < reach; blockStart += ControlBlock) {
            const int64_t blockEnd = std::min<int64_t>(blockStart + ControlBlock, total);
            const int64_t count = blockEnd - blockStart;
            StartBlock(blockStart, blockEnd);
            const int64_t room = frames - index;
            if (count < room) {
                Emit(count, index);
                index += count;
                continue;
            }
            // The block runs past the end of the sound: a loop carries it on at the start.
            Emit(room, index);
            if (!window.wrap) {
                return;
            }
            Emit(count - room, 0);
            index = count - room;
        }
    }

private:
    // Noise may step at every sample; a pitched wave stays below the Nyquist limit.
    static constexpr double MaxInc = W == Wave::Noise ? 1.0 : 0.45;

    double IncAt(double t) const { return std::min(pitch.HzAt(t) / SampleRate, MaxInc); }

    // Sets the lines that pitch and envelope follow over samples [blockStart, blockEnd) of the note.
    void StartBlock(int64_t blockStart, int64_t blockEnd) {
        const double count = static_cast<double>(blockEnd - blockStart);
        const double incEnd = IncAt(static_cast<double>(blockEnd) / SampleRate);
        oscillator.incStep = (incEnd - oscillator.inc) / count;
        const double levelStart = envelope.LevelAt(blockStart);
        level = static_cast<float>(levelStart);
        levelStep = static_cast<float>((envelope.LevelAt(blockEnd) - levelStart) / count);
        filters.SweepTo(static_cast<double>(blockStart) / SampleRate);
    }

    // Renders `count` (at most one block) samples that land on frames [at, at + count) of the sound;
    // those outside the window go to scratch.
    void Emit(int64_t count, int64_t at) {
        const int64_t from = std::clamp(window.begin - at, int64_t{0}, count);
        const int64_t to = std::clamp(window.begin + window.length - at, from, count);
        if (from > 0) {
            Run(from, scratch.data());
        }
        if (to > from) {
            Run(to - from, window.data + 2 * (at + from - window.begin));
        }
        if (count > to) {
            Run(count - to, scratch.data());
        }
    }

    // Adds `count` samples into consecutive stereo frames starting at `dst`. The state is worked on in
    // locals: the stores through `dst` could alias its members and force every sample through memory.
    void Run(int64_t count, float* dst) {
        Oscillator<W> wave = oscillator;
        Filters filter = filters;
        float gain = level;
        for (int64_t k = 0; k < count; ++k) {
            const float x = filter.Apply(wave.Sample());
            wave.Advance();
            const float s = x * gain;
            gain += levelStep;
            dst[2 * k] += s * gainL;
            dst[2 * k + 1] += s * gainR;
        }
        oscillator = wave;
        filters = filter;
        level = gain;
    }

    const NoteJob& job;
    const MixWindow& window;
    const Envelope envelope;
    const PitchCurve pitch;
    Filters filters;
    Oscillator<W> oscillator;
    float level = 0.0f;
    float levelStep = 0.0f;
    float gainL = 0.0f;
    float gainR = 0.0f;
    std::array<float, 2 * ControlBlock> scratch{};
};

template <Wave W> void RenderNote(const NoteJob& job, const MixWindow& window) {
    NoteRenderer<W>(job, window).Render();
}

void RenderJob(const NoteJob& job, const MixWindow& window) {
    switch (job.voice->wave) {
    case Wave::Sine:
        RenderNote<Wave::Sine>(job, window);
        break;
    case Wave::Square:
        RenderNote<Wave::Square>(job, window);
        break;
    case Wave::Triangle:
        RenderNote<Wave::Triangle>(job, window);
        break;
    case Wave::Saw:
        RenderNote<Wave::Saw>(job, window);
        break;
    case Wave::Noise:
        RenderNote<Wave::Noise>(job, window);
        break;
    }
}

uint32_t SeedFor(std::size_t noteIndex) {
    uint32_t x = static_cast<uint32_t>(noteIndex) * 0x9E3779B9u + 0x7F4A7C15u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

} // namespace

// Mixes the notes into frames [begin, begin + window.length) of the sound; effects fade out at the end.
void MixStretch(const std::vector<NoteJob>& jobs, MixWindow& window, int64_t begin, bool music) {
    window.begin = begin;
    window.length = std::min<int64_t>(MixFrames, window.frames - begin);
    std::fill(window.data, window.data + 2 * window.length, 0.0f);
    for (const NoteJob& job : jobs) {
        RenderJob(job, window);
    }
    if (!music) {
        // The last 4 ms always fade out so a cut tail cannot click.
        const int64_t frames = window.frames;
        const int64_t fade = std::min<int64_t>(frames, std::llround(EffectFadeSeconds * SampleRate));
        for (int64_t i = 0; i < fade; ++i) {
            const int64_t at = frames - 1 - i - begin;
            if (at >= 0 && at < window.length) {
                const float g = static_cast<float>(i) / static_cast<float>(fade);
                window.data[2 * at] *= g;
                window.data[2 * at + 1] *= g;
            }
        }
    }
}

NoteJob MakeJob(const VoiceDef& voice, int64_t start, double hold, double hz, double hzEnd,
                std::size_t index) {
    NoteJob job;
    job.voice = &voice;
    job.start = start;
    job.hold = hold;
    job.f0 = hz > 0.0 ? hz : voice.DefaultPitch();
    job.seed = SeedFor(index);
    if (hzEnd > 0.0) {
        job.f1 = hzEnd;
        job.glideSeconds = hold;
    } else if (voice.slideSemitones != 0.0) {
        job.f1 = std::clamp(job.f0 * std::exp2(voice.slideSemitones / 12.0), 10.0, 44100.0);
        job.glideSeconds = voice.slideSeconds > 0.0 ? voice.slideSeconds : hold;
    } else {
        job.f1 = job.f0;
    }
    return job;
}

double NoteSamples(const NoteJob& job) {
    return (job.hold + std::max(job.voice->release, MinReleaseSeconds)) * SampleRate;
}

} // namespace engine::synth
