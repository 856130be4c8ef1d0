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

template <Wave W> void RenderNote(const NoteJob& job, const MixWindow& window) {
    const VoiceDef& v = *job.voice;
    const double rate = SampleRate;
    const int64_t holdSamples = std::max<int64_t>(1, std::llround(job.hold * rate));
    const int64_t attackSamples = std::llround(std::max(v.attack, MinAttackSeconds) * rate);
    const int64_t decaySamples = std::llround(v.decay * rate);
    const int64_t releaseSamples = std::llround(std::max(v.release, MinReleaseSeconds) * rate);
    const int64_t total = holdSamples + releaseSamples;
    const double invAttack = 1.0 / static_cast<double>(attackSamples);
    const double invDecay = decaySamples > 0 ? 1.0 / static_cast<double>(decaySamples) : 0.0;
    const double invRelease = 1.0 / static_cast<double>(releaseSamples);

    // Attack is linear; decay and release are quadratic ease-outs, which sound closer to a
    // struck or plucked note than straight lines and still reach their target exactly.
    const auto heldLevel = [&](int64_t i) {
        if (i < attackSamples) {
            return static_cast<double>(i) * invAttack;
        }
        if (i < attackSamples + decaySamples) {
            const double u = 1.0 - static_cast<double>(i - attackSamples) * invDecay;
            return v.sustain + (1.0 - v.sustain) * u * u;
        }
        return v.sustain;
    };
    const double releaseFrom = heldLevel(holdSamples);
    const auto levelAt = [&](int64_t i) {
        if (i < holdSamples) {
            return heldLevel(i);
        }
        const double u = 1.0 - static_cast<double>(i - holdSamples) * invRelease;
        return u > 0.0 ? releaseFrom * u * u : 0.0;
    };

    // Constant-power pan: a centred voice gets 0.707 on both sides.
    const double angle = (v.pan + 1.0) * std::numbers::pi / 4.0;
    const float gainL = static_cast<float>(std::cos(angle) * v.volume);
    const float gainR = static_cast<float>(std::sin(angle) * v.volume);

    const double glideOctaves = std::log2(job.f1 / job.f0);
    const bool gliding = glideOctaves != 0.0;
    const bool hasVibrato = v.vibratoDepth > 0.0;
    const bool hasLowpass = v.lowFrom > 0.0;
    const double lowOctaves = hasLowpass ? std::log2(v.lowTo / v.lowFrom) : 0.0;
    const double lowSeconds = v.lowSeconds > 0.0 ? v.lowSeconds : static_cast<double>(total) / rate;
    const bool hasHighpass = v.highpass > 0.0;
    const float highCoef = hasHighpass ? OnePoleCoefficient(v.highpass) : 0.0f;
    const float highKeep = 1.0f - highCoef;
    const double maxInc = W == Wave::Noise ? 1.0 : 0.45;
    const double duty = v.duty;
    // Removing the pulse's DC offset keeps narrow pulses from thumping as the envelope moves.
    const float pulseOffset = static_cast<float>(2.0 * duty - 1.0);
    const float pulseScale = 1.0f / (1.0f + std::fabs(pulseOffset));

    const auto frequencyAt = [&](double t) {
        double octaves = 0.0;
        if (gliding) {
            const double g = job.glideSeconds > 0.0 ? std::min(t / job.glideSeconds, 1.0) : 1.0;
            octaves += glideOctaves * g;
        }
        if (hasVibrato && t > v.vibratoDelay) {
            octaves += v.vibratoDepth / 12.0 *
                       std::sin(2.0 * std::numbers::pi * v.vibratoRate * (t - v.vibratoDelay));
        }
        return job.f0 * std::exp2(octaves);
    };

    const int64_t frames = window.frames;
    int64_t index = NoteStart(job, window);
    if (index >= frames) {
        return;
    }
    // Every sample is worked out from the start of the note (its phase and filters carry on), but
    // only those inside the window are kept.
    const int64_t reach = NoteReach(index, total, window);
    if (reach <= 0) {
        return;
    }
    std::array<float, 2 * ControlBlock> scratch{};
    double phase = 0.0;
    double inc = std::min(frequencyAt(0.0) / rate, maxInc);
    double incStep = 0.0;
    uint32_t noiseState = job.seed | 1u;
    float noiseValue = 0.0f;
    float lowState = 0.0f;
    float highState = 0.0f;
    float lowCoef = 1.0f;
    float lowKeep = 0.0f;
    float level = 0.0f;
    float levelStep = 0.0f;

    // Renders `count` samples into consecutive frames starting at `dst`.
    const auto run = [&](int64_t count, float* dst) {
        for (int64_t k = 0; k < count; ++k) {
            float x = 0.0f;
            if constexpr (W == Wave::Sine) {
                x = FastSine(phase);
            } else if constexpr (W == Wave::Triangle) {
                x = static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
            } else if constexpr (W == Wave::Saw) {
                x = static_cast<float>(2.0 * phase - 1.0) - PolyBlep(phase, inc);
            } else if constexpr (W == Wave::Square) {
                double fall = phase + 1.0 - duty;
                if (fall >= 1.0) {
                    fall -= 1.0;
                }
                x = (phase < duty ? 1.0f : -1.0f) + PolyBlep(phase, inc) - PolyBlep(fall, inc);
                x = (x - pulseOffset) * pulseScale;
            } else {
                x = noiseValue;
            }
            phase += inc;
            if (phase >= 1.0) {
                phase -= 1.0;
                if constexpr (W == Wave::Noise) {
                    noiseState ^= noiseState << 13;
                    noiseState ^= noiseState >> 17;
                    noiseState ^= noiseState << 5;
                    noiseValue =
                        static_cast<float>(static_cast<int32_t>(noiseState)) * (1.0f / 2147483648.0f);
                }
            }
            inc += incStep;
            // Written as keep * state + coef * x so that only one multiply-add sits on the
            // sample-to-sample dependency chain.
            if (hasHighpass) {
                highState = highKeep * highState + highCoef * x;
                x -= highState;
            }
            if (hasLowpass) {
                lowState = lowKeep * lowState + lowCoef * x;
                x = lowState;
            }
            const float s = x * level;
            level += levelStep;
            dst[2 * k] += s * gainL;
            dst[2 * k + 1] += s * gainR;
        }
    };

    // Renders `count` (at most one block) samples that land on frames [at, at + count) of the sound.
    const auto emit = [&](int64_t count, int64_t at) {
        const int64_t from = std::clamp(window.begin - at, int64_t{0}, count);
        const int64_t to = std::clamp(window.begin + window.length - at, from, count);
        if (from > 0) {
            run(from, scratch.data());
        }
        if (to > from) {
            run(to - from, window.data + 2 * (at + from - window.begin));
        }
        if (count > to) {
            run(count - to, scratch.data());
        }
    };

    for (int64_t blockStart = 0; blockStart < reach; blockStart += ControlBlock) {
        const int64_t blockEnd = std::min<int64_t>(blockStart + ControlBlock, total);
        const int64_t count = blockEnd - blockStart;
        // Pitch and envelope move in straight lines across a block; the filter coefficient steps.
        const double incEnd = std::min(frequencyAt(static_cast<double>(blockEnd) / rate) / rate, maxInc);
        incStep = (incEnd - inc) / static_cast<double>(count);
        const double levelStart = levelAt(blockStart);
        level = static_cast<float>(levelStart);
        levelStep = static_cast<float>((levelAt(blockEnd) - levelStart) / static_cast<double>(count));
        if (hasLowpass) {
            const double t = static_cast<double>(blockStart) / rate;
            const double g = std::min(t / lowSeconds, 1.0);
            lowCoef = OnePoleCoefficient(std::min(v.lowFrom * std::exp2(lowOctaves * g), 22050.0));
            lowKeep = 1.0f - lowCoef;
        }
        const int64_t room = frames - index;
        if (count < room) {
            emit(count, index);
            index += count;
            continue;
        }
        emit(room, index);
        if (!window.wrap) {
            return;
        }
        emit(count - room, 0);
        index = count - room;
    }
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
