#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/audio/SynthInternal.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// What the parts of the synthesiser share: the parsed recipe, the notes laid out from it and the mix
// window. Only the engine's Synth*.cpp files include this; callers use engine/Synth.hpp.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine::synth {

inline constexpr int SampleRate = 44100;
inline constexpr int Channels = 2;
// Pitch, vibrato and filter sweeps change slowly, so they are worked out once per block of samples.
inline constexpr int ControlBlock = 32;
inline constexpr double MaxEffectSeconds = 30.0;
inline constexpr double MaxMusicSeconds = 120.0;
// Upper bound on summed note lengths (in samples), so a hostile recipe cannot stall start-up.
inline constexpr double MaxNoteSamples = 100.0e6;
inline constexpr double MinAttackSeconds = 0.001;
inline constexpr double MinReleaseSeconds = 0.002;
inline constexpr double EffectFadeSeconds = 0.004;
// The mix is made a stretch at a time, so the float mix never grows beyond one stretch.
inline constexpr int64_t MixFrames = 32768;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct VoiceDef {
    std::string name;
    Wave wave = Wave::Square;
    double duty = 0.5;
    double attack = 0.005;
    double decay = 0.05;
    double sustain = 0.7;
    double release = 0.05;
    double volume = 0.5;
    double pitch = 0.0; // 0: the wave's own default
    double slideSemitones = 0.0;
    double slideSeconds = 0.0; // 0: while the note is held
    double lowFrom = 0.0;      // 0: no low-pass
    double lowTo = 0.0;
    double lowSeconds = 0.0; // 0: the whole note
    double highpass = 0.0;   // 0: no high-pass
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0;
    double vibratoDelay = 0.0;
    double pan = 0.0;
    double gate = 1.0;

    double DefaultPitch() const {
        if (pitch > 0.0) {
            return pitch;
        }
        return wave == Wave::Noise ? static_cast<double>(SampleRate) : 440.0;
    }
};

struct Step {
    enum class Kind { Rest, Hold, Note };
    Kind kind = Kind::Rest;
    double hz = 0.0; // 0: the voice's own pitch
};

struct Lane {
    std::vector<Step> steps;
    int lastLine = 0;
};

struct Pattern {
    std::string name;
    int line = 0;
    std::map<int, Lane> lanes; // by voice index
    std::size_t length = 0;
};

struct Play {
    int voice = 0;
    double start = 0.0;
    double duration = 0.0;
    double hz = 0.0;    // 0: the voice's own pitch
    double hzEnd = 0.0; // 0: no glide given
};

// One slot of the order: patterns that play together.
struct OrderEntry {
    std::vector<std::string> names;
    int line = 0;
};

enum class Mode { Unknown, Effect, Music };

struct Recipe {
    Mode mode = Mode::Unknown;
    int modeLine = 0;
    std::vector<VoiceDef> voices;
    std::vector<Pattern> patterns;
    std::vector<OrderEntry> order;
    std::vector<Play> plays;
    int lastPlayLine = 0;
    double length = 0.0; // 0: until the last release ends
    double tempo = 0.0;
    int steps = 4;
    int meter = 4;
    int loopBars = 0; // 0: one pass of the order
    int loopLine = 0;
    double peakDb = -3.0;
};

// One note, resolved to samples and frequencies, ready to render.
struct NoteJob {
    const VoiceDef* voice = nullptr;
    int64_t start = 0;
    double hold = 0.0;
    double f0 = 440.0;
    double f1 = 440.0;
    double glideSeconds = 0.0;
    uint32_t seed = 1;
};

// The stretch of the mix being made: frames [begin, begin + length) of a sound `frames` long,
// which wraps round to its start when `wrap` (music loops).
struct MixWindow {
    float* data = nullptr;
    int64_t begin = 0;
    int64_t length = 0;
    int64_t frames = 0;
    bool wrap = false;
};

/// Parses a recipe; throws RecipeError (without a source name) on the first fault.
Recipe ParseRecipe(std::string_view text);

// The words of a recipe line. The Parse functions throw RecipeError for `line`, naming `what`.

/// True for the statements that belong to a voice (wave, adsr, ...).
bool IsVoiceProperty(std::string_view word);
/// True for the statements that start a new top-level part (voice, play, pattern, ...).
bool IsTopLevel(std::string_view word);
/// The words of one line, split at blanks, without a '#' comment.
std::vector<std::string_view> Tokenize(std::string_view line);
/// `word` in single quotes, for messages.
std::string Quote(std::string_view word);
/// A number as a recipe's messages show it ("0.25", "120").
std::string FormatNumber(double value);
/// A finite number written in full (no unit, no leading '+').
double ParseNumber(std::string_view word, int line, std::string_view what);
/// A number within [lo, hi].
double ParseRanged(std::string_view word, int line, std::string_view what, double lo, double hi);
/// A whole number within [lo, hi].
int ParseCount(std::string_view word, int line, std::string_view what, int lo, int hi);
/// A note name (C4, A#3, Bb2) or a frequency (440Hz), in Hz.
double ParsePitch(std::string_view word, int line);
/// True for a voice or pattern name: letters, digits and _, not starting with a digit.
bool IsValidName(std::string_view name);

/// A note of `voice` from frame `start`, held `hold` seconds at `hz` (0: the voice's pitch), gliding to
/// `hzEnd` over the hold when that is above 0; `index` picks the note's fixed noise seed.
NoteJob MakeJob(const VoiceDef& voice, int64_t start, double hold, double hz, double hzEnd,
                std::size_t index);
/// Samples of work the note costs to render: its hold and release.
double NoteSamples(const NoteJob& job);
/// Mixes the notes into frames [begin, begin + window.length) of the sound; effects fade out at the end.
void MixStretch(const std::vector<NoteJob>& jobs, MixWindow& window, int64_t begin, bool music);

} // namespace engine::synth
