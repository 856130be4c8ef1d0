/*
 * Turns a text recipe into 16-bit stereo sound. Parser reads the lines into a Recipe, which is
 * either an effect made of timed plays or music made of patterns and an order; EffectJobs or
 * MusicJobs then resolves it into NoteJobs. Prepared mixes those jobs once, stretch by stretch, to
 * find the peak, and later passes mix them again and scale the result to integers. Render does
 * that for the whole sound at once, while Stream::Read mixes a stretch only when its position
 * leaves the current one. Faults in a recipe leave as RecipeError with the line they belong to.
 */
#include "engine/Synth.hpp"

#include "engine/Assets.hpp"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

namespace engine {

namespace {

constexpr int SampleRate = 44100;
constexpr int Channels = 2;
// Pitch, vibrato and filter sweeps change slowly, so they are worked out once per block of samples.
constexpr int ControlBlock = 32;
// Bounds the start, duration and length of effects, and also the length worked out when the recipe
// gives none.
constexpr double MaxEffectSeconds = 30.0;
constexpr double MaxMusicSeconds = 120.0;
// Upper bound on summed note lengths (in samples), so a hostile recipe cannot stall start-up.
constexpr double MaxNoteSamples = 100.0e6;
// At 44100 Hz this is 44 samples, so even "adsr 0 ..." ramps up instead of jumping, and the
// division by the attack length stays finite.
constexpr double MinAttackSeconds = 0.001;
// The same floor for the release, 88 samples. EffectJobs and NoteSamples apply it too, so that
// their lengths agree with what RenderNote plays.
constexpr double MinReleaseSeconds = 0.002;
constexpr double EffectFadeSeconds = 0.004;
// The mix is made a stretch at a time, so the float mix never grows beyond one stretch.
constexpr int64_t MixFrames = 32768;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// The sound of one voice as its property lines leave it. Several fields use 0 for "not given",
// which works because the parser's ranges for pitch and cutoffs exclude 0, and because a time of 0
// is defined to mean the same as leaving it out.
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

    // For noise the pitch is the rate at which new random values are drawn, so the sample rate as
    // default gives a new value for each sample.
    double DefaultPitch() const {
        if (pitch > 0.0) {
            return pitch;
        }
        return wave == Wave::Noise ? static_cast<double>(SampleRate) : 440.0;
    }
};

// One cell of a pattern lane. A Hold lengthens the note before it; a Hold with no note before it
// sounds like a rest.
struct Step {
    enum class Kind { Rest, Hold, Note };
    Kind kind = Kind::Rest;
    double hz = 0.0; // 0: the voice's own pitch
};

// The steps of one voice in one pattern. Several lines may add to the same lane, so lastLine keeps
// the latest of them for the message about unequal lengths.
struct Lane {
    std::vector<Step> steps;
    int lastLine = 0;
};

struct Pattern {
    std::string name;
    int line = 0;
    std::map<int, Lane> lanes; // by voice index
    // Set by FinishPattern, which refuses a pattern without steps, so it is at least 1 once the
    // pattern is closed. MusicJobs divides by it.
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

// Everything the parser learned. Voices are referred to by their index in `voices`, so their order
// must not change after a play or lane has been read.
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

// ParseLine sends these words to ParseVoiceProperty. A word added here needs a branch there as
// well, or its line is accepted without effect.
bool IsVoiceProperty(std::string_view word) {
    static constexpr std::array<std::string_view, 10> words = {
        "wave", "adsr", "volume", "pitch", "slide", "lowpass", "highpass", "vibrato", "pan", "gate"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// These words end the current voice or pattern block. The list and the chain of branches in
// ParseLine must be kept in step.
bool IsTopLevel(std::string_view word) {
    static constexpr std::array<std::string_view, 10> words = {
        "voice", "play", "length", "peak", "tempo", "steps", "meter", "loop", "pattern", "order"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Splits a line at blanks. The results are views into the recipe text, so they last only as long
// as that text. A carriage return counts as a blank, which lets files with CRLF line ends parse
// the same way.
std::vector<std::string_view> Tokenize(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        // A '#' starts a comment only where a word would begin, so the sharp in A#3 stays part of
        // its word.
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        const std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        words.push_back(line.substr(begin, i - begin));
    }
    return words;
}

std::string Quote(std::string_view word) {
    return "'" + std::string(word) + "'";
}

std::string FormatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

double ParseNumber(std::string_view word, int line, std::string_view what) {
    double value = 0.0;
    const char* const end = word.data() + word.size();
    // fast_float reads like std::from_chars (no locale, no leading '+'), which not every library has for doubles.
    const auto [ptr, ec] = fast_float::from_chars(word.data(), end, value);
    // The whole word must be consumed, so "5s" fails. The finite check is needed because
    // from_chars also reads "inf" and "nan", and a NaN would slip through the range comparisons in
    // ParseRanged.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        throw RecipeError(line, "bad number " + Quote(word) + " for " + std::string(what));
    }
    return value;
}

double ParseRanged(std::string_view word, int line, std::string_view what, double lo, double hi) {
    const double value = ParseNumber(word, line, what);
    if (value < lo || value > hi) {
        throw RecipeError(line, std::string(what) + " " + FormatNumber(value) + " is out of range (" +
                                    FormatNumber(lo) + " to " + FormatNumber(hi) + ")");
    }
    return value;
}

int ParseCount(std::string_view word, int line, std::string_view what, int lo, int hi) {
    const double value = ParseRanged(word, line, what, lo, hi);
    // The test is on the value, not the spelling: "4.0" counts as 4, while "4.5" is refused.
    if (value != std::floor(value)) {
        throw RecipeError(line, std::string(what) + " must be a whole number, not " + Quote(word));
    }
    return static_cast<int>(value);
}

// Note names (C4, A#3, Bb2) or frequencies (440Hz).
double ParsePitch(std::string_view word, int line) {
    // The unit is looked for first, in either case of letters. A frequency must lie between 10 and
    // 44100, which keeps it above zero for the logarithm in RenderNote.
    if (word.size() > 2) {
        const std::string_view unit = word.substr(word.size() - 2);
        if ((unit[0] == 'H' || unit[0] == 'h') && (unit[1] == 'z' || unit[1] == 'Z')) {
            return ParseRanged(word.substr(0, word.size() - 2), line, "frequency", 10.0, 44100.0);
        }
    }
    static constexpr std::array<int, 7> semitoneOf = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const auto bad = [&]() {
        return RecipeError(line, "bad pitch " + Quote(word) +
                                     " (use a note like C4, A#3, Bb2 or a frequency like 440Hz)");
    };
    if (word.empty()) {
        throw bad();
    }
    // Lower-case letters are accepted by moving them to upper case; other characters land outside
    // A to G and are refused just below.
    const char letter = static_cast<char>(word[0] >= 'a' ? word[0] - 'a' + 'A' : word[0]);
    if (letter < 'A' || letter > 'G') {
        throw bad();
    }
    int semitone = semitoneOf[static_cast<std::size_t>(letter - 'A')];
    std::size_t i = 1;
    // The accidental moves the semitone without wrapping the octave, so Cb4 becomes -1 + 60 = 59,
    // the same as B3, and B#3 becomes 12 + 48 = 60, the same as C4.
    if (i < word.size() && word[i] == '#') {
        ++semitone;
        ++i;
    } else if (i < word.size() && word[i] == 'b' && i + 1 < word.size()) {
        --semitone;
        ++i;
    }
    // Exactly one digit must be left, which limits octaves to 0 through 9 and refuses "C", "C10"
    // and "C4x".
    if (i + 1 != word.size() || word[i] < '0' || word[i] > '9') {
        throw bad();
    }
    const int octave = word[i] - '0';
    // MIDI numbering, where A4 is 69: (4 + 1) * 12 + 9 = 69 gives 440 Hz, and C4 is 60, which
    // gives 440 * 2^(-9/12), about 261.6 Hz.
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

bool IsValidName(std::string_view name) {
    // The casts to unsigned char are required, since the character tests are undefined for
    // negative values, which bytes outside ASCII can have.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Reads a recipe line by line, with `context` telling which block the next line may continue. The
// result is built up in `recipe` and moved out at the end, so one Parser serves one text.
class Parser {
public:
    Recipe Parse(std::string_view text) {
        int lineNo = 0;
        int lastContentLine = 1;
        std::size_t pos = 0;
        // The comparison includes the end of the text, so an empty text or one that ends in a
        // newline still yields a last empty line; the break below then ends the loop.
        while (pos <= text.size()) {
            const std::size_t newline = text.find('\n', pos);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            ++lineNo;
            const std::vector<std::string_view> words = Tokenize(text.substr(pos, end - pos));
            if (!words.empty()) {
                lastContentLine = lineNo;
            }
            ParseLine(words, lineNo);
            if (newline == std::string_view::npos) {
                break;
            }
            pos = newline + 1;
        }
        // A pattern that runs to the end of the text has no following keyword to close it. It must
        // be closed before Validate and before MusicJobs uses its length.
        FinishPattern();
        Validate(lastContentLine);
        return std::move(recipe);
    }

private:
    enum class Context { None, Voice, Pattern };

    Recipe recipe;
    Context context = Context::None;
    // The transparent comparison lets Once look up a string_view without building a string.
    std::map<std::string, int, std::less<>> seen; // once-only keywords and where they were given

    void ParseLine(const std::vector<std::string_view>& words, int line) {
        // Blank and comment lines return before the context is touched, so they may stand inside a
        // voice or pattern block.
        if (words.empty()) {
            return;
        }
        const std::string_view keyword = words[0];
        if (IsVoiceProperty(keyword)) {
            if (context != Context::Voice) {
                throw RecipeError(line, Quote(keyword) + " belongs under a 'voice' line");
            }
            ParseVoiceProperty(words, line);
            return;
        }
        // Inside a pattern an unknown first word is taken as a voice name. This is why ParseVoice
        // refuses keywords as names: such a lane would never get here.
        if (!IsTopLevel(keyword)) {
            if (context == Context::Pattern) {
                ParseLane(words, line);
                return;
            }
            throw RecipeError(line, "unknown keyword " + Quote(keyword));
        }
        // The open pattern has to be checked while the context still says Pattern, so this comes
        // before the reset. A mistake in the pattern is therefore reported ahead of one in the new
        // line.
        FinishPattern();
        context = Context::None;
        if (keyword == "voice") {
            ParseVoice(words, line);
        } else if (keyword == "play") {
            ParsePlay(words, line);
        } else if (keyword == "length") {
            Arity(words, line, 2, 2, "length SECONDS");
            EnterMode(Mode::Effect, keyword, line);
            Once(keyword, line);
            recipe.length = ParseRanged(words[1], line, "length", 0.01, MaxEffectSeconds);
        } else if (keyword == "peak") {
            // No mode is entered here, so the peak may be given in effects and in music, before or
            // after the line that decides which it is.
            Arity(words, line, 2, 2, "peak DB");
            Once(keyword, line);
            recipe.peakDb = ParseRanged(words[1], line, "peak", -40.0, 0.0);
        } else if (keyword == "tempo") {
            Arity(words, line, 2, 2, "tempo BPM");
            EnterMode(Mode::Music, keyword, line);
            Once(keyword, line);
            recipe.tempo = ParseRanged(words[1], line, "tempo", 40.0, 300.0);
        } else if (keyword == "steps") {
            Arity(words, line, 2, 2, "steps PER_BEAT");
            EnterMode(Mode::Music, keyword, line);
            Once(keyword, line);
            recipe.steps = ParseCount(words[1], line, "steps", 1, 16);
        } else if (keyword == "meter") {
            Arity(words, line, 2, 2, "meter BEATS_PER_BAR");
            EnterMode(Mode::Music, keyword, line);
            Once(keyword, line);
            recipe.meter = ParseCount(words[1], line, "meter", 1, 16);
        } else if (keyword == "loop") {
            Arity(words, line, 2, 2, "loop BARS");
            EnterMode(Mode::Music, keyword, line);
            Once(keyword, line);
            recipe.loopBars = ParseCount(words[1], line, "loop", 1, 256);
            recipe.loopLine = line;
        } else if (keyword == "pattern") {
            ParsePatternHeader(words, line);
        } else if (keyword == "order") {
            // Once is not called for this keyword: further order lines add their slots to the end,
            // so a long order can be spread over several lines.
            Arity(words, line, 2, 1024, "order PATTERN[+PATTERN...] ...");
            EnterMode(Mode::Music, keyword, line);
            for (std::size_t i = 1; i < words.size(); ++i) {
                recipe.order.push_back(ParseSlot(words[i], line));
            }
        }
    }

    // Checks the number of words. The bounds count the keyword itself, so "length 2" is two words
    // and a keyword with one value passes 2, 2.
    static void Arity(const std::vector<std::string_view>& words, int line, std::size_t lo, std::size_t hi,
                      std::string_view usage) {
        if (words.size() < lo) {
            throw RecipeError(line, "missing value (usage: " + std::string(usage) + ")");
        }
        if (words.size() > hi) {
            throw RecipeError(line, "too many values for " + Quote(words[0]) +
                                        " (usage: " + std::string(usage) + ")");
        }
    }

    void Once(std::string_view keyword, int line) {
        const auto found = seen.find(keyword);
        if (found != seen.end()) {
            throw RecipeError(line,
                              Quote(keyword) + " was already given on line " + std::to_string(found->second));
        }
        seen.emplace(std::string(keyword), line);
    }

    // The first keyword that belongs to one kind of recipe fixes the mode, and later ones must
    // agree. The line is kept for the message here and for the one about a missing tempo.
    void EnterMode(Mode mode, std::string_view keyword, int line) {
        if (recipe.mode == Mode::Unknown) {
            recipe.mode = mode;
            recipe.modeLine = line;
            return;
        }
        if (recipe.mode != mode) {
            throw RecipeError(line, Quote(keyword) + " cannot be used here: line " +
                                        std::to_string(recipe.modeLine) + " made this recipe " +
                                        (recipe.mode == Mode::Effect ? "an effect" : "music") +
                                        ", and a recipe cannot be both");
        }
    }

    // Gives the index of a voice defined so far, or -1. Since it sees only earlier lines, a voice
    // must stand before the plays and lanes that use it.
    int FindVoice(std::string_view name) const {
        for (std::size_t i = 0; i < recipe.voices.size(); ++i) {
            if (recipe.voices[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void ParseVoice(const std::vector<std::string_view>& words, int line) {
        Arity(words, line, 2, 2, "voice NAME");
        const std::string_view name = words[1];
        // In a lane "x" stands for a note at the voice's own pitch, and it is refused as a voice
        // name along with the keywords.
        if (!IsValidName(name) || IsTopLevel(name) || IsVoiceProperty(name) || name == "x") {
            throw RecipeError(line, "bad voice name " + Quote(name) +
                                        " (letters, digits and _, not starting with a digit, not a keyword)");
        }
        if (FindVoice(name) >= 0) {
            throw RecipeError(line, "voice " + Quote(name) + " is defined twice");
        }
        VoiceDef voice;
        voice.name = std::string(name);
        recipe.voices.push_back(voice);
        context = Context::Voice;
    }

    // Changes the voice that was defined last. ParseLine calls this only in the Voice context,
    // which ParseVoice sets after adding a voice, so back() is valid. Repeating a property is
    // allowed, and the values given later replace the earlier ones.
    void ParseVoiceProperty(const std::vector<std::string_view>& words, int line) {
        VoiceDef& voice = recipe.voices.back();
        const std::string_view keyword = words[0];
        if (keyword == "wave") {
            Arity(words, line, 2, 3, "wave sine|triangle|saw|noise|square [DUTY]");
            const std::string_view kind = words[1];
            if (kind == "sine") {
                voice.wave = Wave::Sine;
            } else if (kind == "square") {
                voice.wave = Wave::Square;
            } else if (kind == "triangle") {
                voice.wave = Wave::Triangle;
            } else if (kind == "saw") {
                voice.wave = Wave::Saw;
            } else if (kind == "noise") {
                voice.wave = Wave::Noise;
            } else {
                throw RecipeError(line,
                                  "unknown wave " + Quote(kind) + " (sine, square, triangle, saw or noise)");
            }
            // The check comes after the wave is set, so the extra value is judged against the wave
            // named on this same line.
            if (words.size() == 3) {
                if (voice.wave != Wave::Square) {
                    throw RecipeError(line, "only a square wave takes a duty value");
                }
                voice.duty = ParseRanged(words[2], line, "duty", 0.01, 0.99);
            }
        } else if (keyword == "adsr") {
            Arity(words, line, 5, 5, "adsr ATTACK DECAY SUSTAIN RELEASE");
            voice.attack = ParseRanged(words[1], line, "attack", 0.0, 10.0);
            voice.decay = ParseRanged(words[2], line, "decay", 0.0, 10.0);
            voice.sustain = ParseRanged(words[3], line, "sustain", 0.0, 1.0);
            voice.release = ParseRanged(words[4], line, "release", 0.0, 10.0);
        } else if (keyword == "volume") {
            Arity(words, line, 2, 2, "volume V");
            voice.volume = ParseRanged(words[1], line, "volume", 0.0, 2.0);
        } else if (keyword == "pitch") {
            Arity(words, line, 2, 2, "pitch NOTE_OR_HZ");
            voice.pitch = ParsePitch(words[1], line);
        } else if (keyword == "slide") {
            Arity(words, line, 2, 3, "slide SEMITONES [SECONDS]");
            voice.slideSemitones = ParseRanged(words[1], line, "slide", -96.0, 96.0);
            // A missing time is stored as 0, which MakeJob reads as "over the whole held note";
            // writing 0 in the recipe means the same.
            voice.slideSeconds =
                words.size() == 3 ? ParseRanged(words[2], line, "slide time", 0.0, 10.0) : 0.0;
        } else if (keyword == "lowpass") {
            Arity(words, line, 2, 4, "lowpass HZ [HZ_END [SECONDS]]");
            // With one cutoff the end equals the start, so the sweep in RenderNote spans log2(1) =
            // 0 octaves and the filter stays where it is.
            voice.lowFrom = ParseRanged(words[1], line, "low-pass cutoff", 20.0, 22050.0);
            voice.lowTo = words.size() >= 3
                              ? ParseRanged(words[2], line, "low-pass end cutoff", 20.0, 22050.0)
                              : voice.lowFrom;
            voice.lowSeconds =
                words.size() == 4 ? ParseRanged(words[3], line, "low-pass sweep time", 0.0, 10.0) : 0.0;
        } else if (keyword == "highpass") {
            Arity(words, line, 2, 2, "highpass HZ");
            voice.highpass = ParseRanged(words[1], line, "high-pass cutoff", 20.0, 22050.0);
        } else if (keyword == "vibrato") {
            Arity(words, line, 3, 4, "vibrato RATE_HZ DEPTH_SEMITONES [DELAY]");
            voice.vibratoRate = ParseRanged(words[1], line, "vibrato rate", 0.1, 30.0);
            voice.vibratoDepth = ParseRanged(words[2], line, "vibrato depth", 0.0, 12.0);
            voice.vibratoDelay =
                words.size() == 4 ? ParseRanged(words[3], line, "vibrato delay", 0.0, 10.0) : 0.0;
        } else if (keyword == "pan") {
            Arity(words, line, 2, 2, "pan -1..1");
            voice.pan = ParseRanged(words[1], line, "pan", -1.0, 1.0);
        } else if (keyword == "gate") {
            Arity(words, line, 2, 2, "gate FRACTION");
            voice.gate = ParseRanged(words[1], line, "gate", 0.05, 1.0);
        }
    }

    // Reads one timed note of an effect. Six words give the voice, start and duration, a seventh
    // the pitch, and nine a glide; with eight the arrow lacks its target and gets its own message.
    void ParsePlay(const std::vector<std::string_view>& words, int line) {
        static constexpr std::string_view usage = "play VOICE at START for DURATION [PITCH [-> PITCH]]";
        EnterMode(Mode::Effect, "play", line);
        Arity(words, line, 6, 9, usage);
        Play play;
        play.voice = FindVoice(words[1]);
        if (play.voice < 0) {
            throw RecipeError(line, "unknown voice " + Quote(words[1]) + " (define it with 'voice' first)");
        }
        if (words[2] != "at") {
            throw RecipeError(line, "expected 'at' after the voice name (usage: " + std::string(usage) + ")");
        }
        play.start = ParseRanged(words[3], line, "start time", 0.0, MaxEffectSeconds);
        if (words[4] != "for") {
            throw RecipeError(line,
                              "expected 'for' after the start time (usage: " + std::string(usage) + ")");
        }
        // ParseNumber is used with separate checks because the lower bound is exclusive:
        // ParseRanged would accept a duration of exactly 0.
        play.duration = ParseNumber(words[5], line, "duration");
        if (play.duration <= 0.0) {
            throw RecipeError(line, "duration must be greater than 0, not " + FormatNumber(play.duration));
        }
        if (play.duration > MaxEffectSeconds) {
            throw RecipeError(line, "duration " + FormatNumber(play.duration) + " is out of range (at most " +
                                        FormatNumber(MaxEffectSeconds) + ")");
        }
        if (words.size() >= 7) {
            play.hz = ParsePitch(words[6], line);
        }
        if (words.size() == 8) {
            throw RecipeError(line, "missing value after " + Quote(words[7]) +
                                        " (usage: " + std::string(usage) + ")");
        }
        if (words.size() == 9) {
            if (words[7] != "->") {
                throw RecipeError(line, "expected '->' between the two pitches, not " + Quote(words[7]));
            }
            play.hzEnd = ParsePitch(words[8], line);
        }
        recipe.plays.push_back(play);
        recipe.lastPlayLine = line;
    }

    // Splits a slot such as "drums+bass" into its pattern names. Whether they exist is left to
    // Validate, so an order line may come before the patterns it names.
    static OrderEntry ParseSlot(std::string_view word, int line) {
        OrderEntry entry;
        entry.line = line;
        std::size_t pos = 0;
        while (true) {
            const std::size_t plus = word.find('+', pos);
            // Without a further '+', the count is npos and the name runs to the end of the word.
            // For "a+" the next position equals the word's size, which substr allows, and the
            // empty name is refused.
            const std::string_view name =
                word.substr(pos, plus == std::string_view::npos ? plus : plus - pos);
            if (name.empty()) {
                throw RecipeError(line, "bad order slot " + Quote(word) + " (use NAME or NAME+NAME)");
            }
            entry.names.emplace_back(name);
            if (plus == std::string_view::npos) {
                return entry;
            }
            pos = plus + 1;
        }
    }

    void ParsePatternHeader(const std::vector<std::string_view>& words, int line) {
        Arity(words, line, 2, 2, "pattern NAME");
        EnterMode(Mode::Music, "pattern", line);
        const std::string_view name = words[1];
        if (!IsValidName(name)) {
            throw RecipeError(line, "bad pattern name " + Quote(name) + " (letters, digits and _)");
        }
        for (const Pattern& p : recipe.patterns) {
            if (p.name == name) {
                throw RecipeError(line, "pattern " + Quote(name) + " is defined twice (first on line " +
                                            std::to_string(p.line) + ")");
            }
        }
        Pattern pattern;
        pattern.name = std::string(name);
        pattern.line = line;
        recipe.patterns.push_back(std::move(pattern));
        context = Context::Pattern;
    }

    // Appends the steps on a line to the lane of its voice in the open pattern. The voice must
    // already be defined; bar signs are skipped and do not count as steps.
    void ParseLane(const std::vector<std::string_view>& words, int line) {
        const int voice = FindVoice(words[0]);
        if (voice < 0) {
            throw RecipeError(line, "unknown voice " + Quote(words[0]) + " in pattern " +
                                        Quote(recipe.patterns.back().name) +
                                        " (define voices before patterns)");
        }
        // The subscript makes the lane on first use and finds it again on later lines, so a long
        // lane can be continued on another line that starts with the same voice.
        Lane& lane = recipe.patterns.back().lanes[voice];
        lane.lastLine = line;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view word = words[i];
            if (word == "|") {
                continue;
            }
            Step step;
            if (word == ".") {
                step.kind = Step::Kind::Rest;
            } else if (word == "-") {
                step.kind = Step::Kind::Hold;
            } else if (word == "x") {
                step.kind = Step::Kind::Note;
            } else {
                step.kind = Step::Kind::Note;
                step.hz = ParsePitch(word, line);
            }
            lane.steps.push_back(step);
        }
    }

    // Closes the open pattern, if there is one, and requires its lanes to be equally long. It does
    // nothing in other contexts, which lets Parse and ParseLine call it freely.
    void FinishPattern() {
        if (context != Context::Pattern) {
            return;
        }
        context = Context::None;
        Pattern& pattern = recipe.patterns.back();
        const Lane* longest = nullptr;
        int longestVoice = 0;
        for (const auto& [voice, lane] : pattern.lanes) {
            // The strict comparison keeps the first of several equally long lanes, so the voice
            // named in the message does not depend on later ties.
            if (longest == nullptr || lane.steps.size() > longest->steps.size()) {
                longest = &lane;
                longestVoice = voice;
            }
        }
        if (longest == nullptr || longest->steps.empty()) {
            throw RecipeError(pattern.line, "pattern " + Quote(pattern.name) + " has no steps");
        }
        for (const auto& [voice, lane] : pattern.lanes) {
            if (lane.steps.size() != longest->steps.size()) {
                throw RecipeError(lane.lastLine,
                                  "voice " + Quote(recipe.voices[static_cast<std::size_t>(voice)].name) +
                                      " has " + std::to_string(lane.steps.size()) + " steps in pattern " +
                                      Quote(pattern.name) + " but " +
                                      Quote(recipe.voices[static_cast<std::size_t>(longestVoice)].name) +
                                      " has " + std::to_string(longest->steps.size()));
            }
        }
        pattern.length = longest->steps.size();
    }

    // Makes the checks that need the whole recipe. For music it ensures that there is a tempo, at
    // least one slot, known pattern names and one pattern for each voice in a slot; MusicJobs
    // relies on these without testing them again.
    void Validate(int lastLine) {
        if (recipe.mode == Mode::Unknown) {
            throw RecipeError(lastLine,
                              "nothing to play: add 'play' lines, or a 'tempo', patterns and an 'order'");
        }
        if (recipe.mode == Mode::Effect) {
            return;
        }
        // The parser accepts tempos from 40 up, so 0 can only mean that the line is missing.
        if (recipe.tempo <= 0.0) {
            throw RecipeError(recipe.modeLine, "music needs a 'tempo' line");
        }
        if (recipe.order.empty()) {
            throw RecipeError(lastLine, "music needs an 'order' line naming its patterns");
        }
        for (const OrderEntry& entry : recipe.order) {
            // For the slot "a+b" where both patterns have voice 0, pattern a stores its index 0
            // here, and pattern b then finds a value that is not -1 and raises the error.
            std::vector<int> owner(recipe.voices.size(), -1); // which pattern of the slot plays each voice
            for (std::size_t n = 0; n < entry.names.size(); ++n) {
                const std::string& name = entry.names[n];
                const auto found = std::find_if(recipe.patterns.begin(), recipe.patterns.end(),
                                                [&](const Pattern& p) { return p.name == name; });
                if (found == recipe.patterns.end()) {
                    throw RecipeError(entry.line, "unknown pattern " + Quote(name) + " in 'order'");
                }
                for (const auto& lane : found->lanes) {
                    int& first = owner[static_cast<std::size_t>(lane.first)];
                    if (first >= 0) {
                        throw RecipeError(
                            entry.line, "patterns " + Quote(entry.names[static_cast<std::size_t>(first)]) +
                                            " and " + Quote(name) + " both play voice " +
                                            Quote(recipe.voices[static_cast<std::size_t>(lane.first)].name));
                    }
                    first = static_cast<int>(n);
                }
            }
        }
    }
};

// sin(2 pi phase) for phase in [0, 1): a refined parabola, within 0.1 % and far cheaper than std::sin.
inline float FastSine(double phase) {
    // Shifting by half a period turns the curve upside down, hence the minus at the end. For phase
    // 0.25, q is -0.25, y is -2 + 1 = -1, the refinement adds 0, and the result is 1.
    const float q = static_cast<float>(phase) - 0.5f;
    float y = 8.0f * q - 16.0f * q * std::fabs(q);
    y = 0.225f * (y * std::fabs(y) - y) + y;
    return -y;
}

// Smooths the jump of a naive saw or square edge so high notes do not alias into a harsh fizz.
inline float PolyBlep(double t, double dt) {
    // t is the distance from the jump in cycles and dt the step per sample, so only the sample on
    // either side of the jump is changed. The correction starts at -1 just after the jump and
    // fades to 0 at t = dt; a saw at phase 0 thus gives -1 + 1 = 0, the middle of its jump.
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

// The share of a new sample that enters a one-pole filter. It stays between 0 and 1 for positive
// cutoffs: 1000 Hz gives w of about 0.142 and a coefficient of about 0.125.
inline float OnePoleCoefficient(double cutoffHz) {
    const double w = 2.0 * std::numbers::pi * cutoffHz / SampleRate;
    return static_cast<float>(w / (1.0 + w));
}

// The stretch of the mix being made: frames [begin, begin + length) of a sound `frames` long,
// which wraps round to its start when `wrap` (music loops).
struct MixWindow {
    // Borrowed buffer of interleaved left and right samples, so frame n of the window is at 2 * n
    // and 2 * n + 1.
    float* data = nullptr;
    int64_t begin = 0;
    int64_t length = 0;
    int64_t frames = 0;
    bool wrap = false;
};

// The first frame of the note, in the sound (a wrapped note starts at its place in the loop).
int64_t NoteStart(const NoteJob& job, const MixWindow& w) {
    return w.wrap ? job.start % w.frames : job.start;
}

// How far into the note (in frames, unwrapped) it still adds to the window; 0 when it misses it.
int64_t NoteReach(int64_t start, int64_t total, const MixWindow& w) {
    // In a loop of 100 frames, a note of 25 frames from frame 90 ends at 115. For the window [80,
    // 100) the first test gives a reach of 10; for [0, 20) only the second does, treating the
    // window as [100, 120), and the reach is all 25.
    const int64_t end = w.begin + w.length;
    int64_t reach = 0;
    if (start < end && start + total > w.begin) {
        reach = std::min(start + total, end) - start;
    }
    // The second pass lies further into the note, so it replaces the reach of the first when the
    // note touches the window in both.
    if (w.wrap && start + total > w.begin + w.frames) {
        reach = std::min(start + total, end + w.frames) - start;
    }
    return reach;
}

// Adds one note to the window. Envelope, pitch and filter settings are worked out first, then the
// note runs from its own start in blocks of ControlBlock samples. The wave is a template argument,
// so the choice between waves is not repeated for each sample.
template <Wave W> void RenderNote(const NoteJob& job, const MixWindow& window) {
    const VoiceDef& v = *job.voice;
    const double rate = SampleRate;
    // At least one held sample, since a very short duration could round to none.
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
    // The release begins at the level reached when the hold ends. A note shorter than its attack
    // thus fades from partway up instead of jumping to the sustain level.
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

    // Glides are measured in octaves so that they move evenly in pitch: from 440 to 880 Hz the
    // middle is about 622 Hz, not 660.
    const double glideOctaves = std::log2(job.f1 / job.f0);
    const bool gliding = glideOctaves != 0.0;
    const bool hasVibrato = v.vibratoDepth > 0.0;
    const bool hasLowpass = v.lowFrom > 0.0;
    const double lowOctaves = hasLowpass ? std::log2(v.lowTo / v.lowFrom) : 0.0;
    // Without a sweep time the cutoff moves over the whole note, release included.
    const double lowSeconds = v.lowSeconds > 0.0 ? v.lowSeconds : static_cast<double>(total) / rate;
    const bool hasHighpass = v.highpass > 0.0;
    const float highCoef = hasHighpass ? OnePoleCoefficient(v.highpass) : 0.0f;
    const float highKeep = 1.0f - highCoef;
    // Limits the phase step. Below 0.5 the two zones that PolyBlep corrects cannot overlap, and
    // with a step of at most 1 a single subtraction is enough to bring the phase back under 1.
    const double maxInc = W == Wave::Noise ? 1.0 : 0.45;
    const double duty = v.duty;
    // Removing the pulse's DC offset keeps narrow pulses from thumping as the envelope moves.
    const float pulseOffset = static_cast<float>(2.0 * duty - 1.0);
    // For a duty of 0.25 the mean is -0.5. Subtracting it gives levels of 1.5 and -0.5, and this
    // factor of 1 / 1.5 brings the louder one back to 1.
    const float pulseScale = 1.0f / (1.0f + std::fabs(pulseOffset));

    // Frequency at t seconds into the note. Glide and vibrato add up in octaves before the
    // conversion; the glide stays at its target once its time is over, and the vibrato sine starts
    // from 0 after the delay, so the pitch does not jump.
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
    // The frame of the sound where the next block lands. A note of an effect that starts at or
    // after a shortened end is dropped below; in music the remainder keeps the start inside the
    // loop.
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
    // Takes the samples that fall outside the window. It holds one block, the most that emit gets
    // at a time, and its contents are never read.
    std::array<float, 2 * ControlBlock> scratch{};
    double phase = 0.0;
    // Steps are in cycles per sample: 440 Hz at 44100 gives about 0.01.
    double inc = std::min(frequencyAt(0.0) / rate, maxInc);
    double incStep = 0.0;
    // The generator is built from shifts and exclusive-ors, which would stay at 0 for ever, so the
    // lowest bit is forced on.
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
                // Phase measured from the falling edge: with a duty of 0.25, phase 0.3 gives 1.05
                // and wraps to 0.05. The rising edge at phase 0 and the falling edge need
                // corrections of opposite sign.
                double fall = phase + 1.0 - duty;
                if (fall >= 1.0) {
                    fall -= 1.0;
                }
                x = (phase < duty ? 1.0f : -1.0f) + PolyBlep(phase, inc) - PolyBlep(fall, inc);
                x = (x - pulseOffset) * pulseScale;
            } else {
                x = noiseValue;
            }
            // For noise, a wrap of the phase draws the next value, which then holds until the next
            // wrap. A pitch of 4410 Hz therefore keeps a value for about ten samples.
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
                // The high-pass tracks the slow part of the signal with a one-pole low-pass and
                // takes it away. It runs before the low-pass.
                highState = highKeep * highState + highCoef * x;
                x -= highState;
            }
            if (hasLowpass) {
                lowState = lowKeep * lowState + lowCoef * x;
                x = lowState;
            }
            const float s = x * level;
            level += levelStep;
            // Added, not stored, because the window already holds the notes mixed before this one.
            // MixStretch clears it first.
            dst[2 * k] += s * gainL;
            dst[2 * k + 1] += s * gainR;
        }
    };

    // Renders `count` (at most one block) samples that land on frames [at, at + count) of the sound.
    const auto emit = [&](int64_t count, int64_t at) {
        // Splits the block into parts before, inside and after the window. With the window at
        // [100, 200), 32 samples at frame 90 give from = 10 and to = 32: ten go to scratch and 22
        // to the start of the window. The unwanted parts still have to run so that the oscillator
        // and filters advance.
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

    // Stops at the reach, as later samples do not touch the window.
    for (int64_t blockStart = 0; blockStart < reach; blockStart += ControlBlock) {
        // The block is cut at the note's total length, not at the reach. Blocks, and the slopes
        // worked out from them, are then the same whichever window is being made, so neighbouring
        // stretches join and the peak scan sees the samples that are written later.
        const int64_t blockEnd = std::min<int64_t>(blockStart + ControlBlock, total);
        const int64_t count = blockEnd - blockStart;
        // Pitch and envelope move in straight lines across a block; the filter coefficient steps.
        const double incEnd = std::min(frequencyAt(static_cast<double>(blockEnd) / rate) / rate, maxInc);
        // The slope starts from the step actually reached, so rounding errors of one block are
        // evened out in the next instead of adding up.
        incStep = (incEnd - inc) / static_cast<double>(count);
        const double levelStart = levelAt(blockStart);
        // The level is set afresh at the start of a block rather than carried over, which keeps
        // the envelope exact at block borders.
        level = static_cast<float>(levelStart);
        levelStep = static_cast<float>((levelAt(blockEnd) - levelStart) / static_cast<double>(count));
        if (hasLowpass) {
            const double t = static_cast<double>(blockStart) / rate;
            const double g = std::min(t / lowSeconds, 1.0);
            lowCoef = OnePoleCoefficient(std::min(v.lowFrom * std::exp2(lowOctaves * g), 22050.0));
            lowKeep = 1.0f - lowCoef;
        }
        // Frames left before the end of the sound. A block that reaches the end is emitted in two
        // parts, the second from frame 0 of the loop.
        const int64_t room = frames - index;
        if (count < room) {
            emit(count, index);
            index += count;
            continue;
        }
        emit(room, index);
        // An effect has no second pass, so the rest of the note is cut here; the fade in
        // MixStretch softens the cut.
        if (!window.wrap) {
            return;
        }
        // One wrap is enough for a block: the shortest loop is one step at 300 BPM with 16 steps
        // per beat, about 551 frames, far more than the 32 of a block. When the block ends exactly
        // at the loop's end, this emits nothing.
        emit(count - room, 0);
        index = count - room;
    }
}

// Picks the RenderNote instance once per note and window. A new Wave value needs a case here, or
// its notes stay silent.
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

// Mixes the notes into frames [begin, begin + window.length) of the sound; effects fade out at the end.
void MixStretch(const std::vector<NoteJob>& jobs, MixWindow& window, int64_t begin, bool music) {
    window.begin = begin;
    // The last stretch may be shorter than MixFrames; callers read the resulting length from the
    // window.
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
            // i counts back from the last frame, which gets a gain of 0. The fade may straddle two
            // stretches, so the frames outside this window are skipped and handled when their own
            // stretch is made.
            const int64_t at = frames - 1 - i - begin;
            if (at >= 0 && at < window.length) {
                const float g = static_cast<float>(i) / static_cast<float>(fade);
                window.data[2 * at] *= g;
                window.data[2 * at + 1] *= g;
            }
        }
    }
}

// Scatters the note's index over 32 bits so that neighbouring noise notes differ. It depends on
// nothing else, so the peak scan and the later passes, and repeated renders of one recipe, get the
// same noise.
uint32_t SeedFor(std::size_t noteIndex) {
    uint32_t x = static_cast<uint32_t>(noteIndex) * 0x9E3779B9u + 0x7F4A7C15u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    return x;
}

// Resolves a note's pitch and glide. The job keeps a pointer to the voice, so the voice must stay
// in place as long as the job is used. The index only feeds the noise seed.
NoteJob MakeJob(const VoiceDef& voice, int64_t start, double hold, double hz, double hzEnd,
                std::size_t index) {
    NoteJob job;
    job.voice = &voice;
    job.start = start;
    job.hold = hold;
    job.f0 = hz > 0.0 ? hz : voice.DefaultPitch();
    job.seed = SeedFor(index);
    // An explicit end pitch wins over the voice's own slide and is reached when the hold ends.
    if (hzEnd > 0.0) {
        job.f1 = hzEnd;
        job.glideSeconds = hold;
    } else if (voice.slideSemitones != 0.0) {
        // A slide of 12 semitones from 440 Hz ends at 880. The clamp keeps extreme slides within
        // the frequency range that recipes may write.
        job.f1 = std::clamp(job.f0 * std::exp2(voice.slideSemitones / 12.0), 10.0, 44100.0);
        job.glideSeconds = voice.slideSeconds > 0.0 ? voice.slideSeconds : hold;
    } else {
        job.f1 = job.f0;
    }
    return job;
}

// Length of the note in samples, release included, as a double so that the sum in Prepared cannot
// overflow.
double NoteSamples(const NoteJob& job) {
    return (job.hold + std::max(job.voice->release, MinReleaseSeconds)) * SampleRate;
}

// Makes one job per play line and sets `frames` to the length of the sound. The duration is used
// as the hold directly; the voice's gate has no part in effects.
std::vector<NoteJob> EffectJobs(const Recipe& recipe, int64_t& frames) {
    std::vector<NoteJob> jobs;
    double end = 0.0;
    for (const Play& play : recipe.plays) {
        const VoiceDef& voice = recipe.voices[static_cast<std::size_t>(play.voice)];
        const int64_t start = std::llround(play.start * SampleRate);
        jobs.push_back(MakeJob(voice, start, play.duration, play.hz, play.hzEnd, jobs.size()));
        end = std::max(end, play.start + play.duration + std::max(voice.release, MinReleaseSeconds));
    }
    // A given length wins even when it cuts notes off or leaves silence after them. Otherwise the
    // sound ends with the last release, at most MaxEffectSeconds in.
    const double seconds = recipe.length > 0.0 ? recipe.length : std::min(end, MaxEffectSeconds);
    frames = std::max<int64_t>(1, std::llround(seconds * SampleRate));
    return jobs;
}

// Lays the patterns out on a grid of steps, voice by voice, and turns runs of steps into jobs.
// Sets `frames` to the length of one loop. It depends on a recipe that has passed Validate.
std::vector<NoteJob> MusicJobs(const Recipe& recipe, int64_t& frames) {
    struct Slot {
        std::vector<const Pattern*> patterns;
        std::size_t length = 0;
    };
    std::vector<Slot> order;
    std::size_t orderSteps = 0;
    for (const OrderEntry& entry : recipe.order) {
        Slot slot;
        for (const std::string& name : entry.names) {
            for (const Pattern& p : recipe.patterns) {
                if (p.name == name) {
                    slot.patterns.push_back(&p);
                    // A slot lasts as long as its longest pattern.
                    slot.length = std::max(slot.length, p.length);
                }
            }
        }
        orderSteps += slot.length;
        order.push_back(std::move(slot));
    }
    // "loop 8" with meter 4 and 4 steps per beat gives 128 steps, whatever the order's own length:
    // the order is repeated or cut to fit.
    const std::size_t loopSteps =
        recipe.loopBars > 0 ? static_cast<std::size_t>(recipe.loopBars * recipe.meter * recipe.steps)
                            : orderSteps;
    // At 120 BPM and 4 steps per beat a step lasts 60 / 120 / 4 = 0.125 s, so 128 steps make 16 s.
    const double stepSeconds = 60.0 / recipe.tempo / recipe.steps;
    const double loopSeconds = static_cast<double>(loopSteps) * stepSeconds;
    // Checked before the timeline is allocated, so the limit on seconds also bounds its size.
    if (loopSeconds > MaxMusicSeconds) {
        throw RecipeError(recipe.loopBars > 0 ? recipe.loopLine : recipe.order.front().line,
                          "the loop would last " + FormatNumber(loopSeconds) + " s; the limit is " +
                              FormatNumber(MaxMusicSeconds) + " s");
    }
    // Kept fractional, for example 5512.5 frames. Note starts are rounded from the whole product,
    // so rounding does not build up along the loop.
    const double stepFrames = stepSeconds * SampleRate;
    frames = std::max<int64_t>(1, std::llround(static_cast<double>(loopSteps) * stepFrames));

    std::vector<NoteJob> jobs;
    // Shared by the voices in turn; the filling loop overwrites each of its steps for the next
    // voice.
    std::vector<Step> timeline(loopSteps);
    for (std::size_t v = 0; v < recipe.voices.size(); ++v) {
        const VoiceDef& voice = recipe.voices[v];
        // Lay the order end to end, repeating it until the loop is full.
        // Shorter patterns of a slot repeat under the longest one.
        std::size_t pos = 0;
        // This ends because the order has at least one slot and a slot at least one step, both
        // ensured by the parser.
        while (pos < loopSteps) {
            for (const Slot& slot : order) {
                const Pattern* player = nullptr;
                for (const Pattern* pattern : slot.patterns) {
                    // Validate allows a voice in only one pattern of a slot, so at most one
                    // pattern matches. With none, the voice rests for the length of the slot.
                    if (pattern->lanes.count(static_cast<int>(v)) > 0) {
                        player = pattern;
                    }
                }
                for (std::size_t k = 0; k < slot.length && pos < loopSteps; ++k) {
                    // In a slot of 16 steps a pattern of 4 is played four times.
                    timeline[pos++] = player == nullptr
                                          ? Step{}
                                          : player->lanes.at(static_cast<int>(v)).steps[k % player->length];
                }
            }
        }
        // Joins a note with the holds that follow it. As this works on the finished timeline, a
        // hold at the start of a pattern extends a note from the pattern before; it does not reach
        // back across the start of the loop.
        for (std::size_t i = 0; i < loopSteps;) {
            if (timeline[i].kind != Step::Kind::Note) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < loopSteps && timeline[j].kind == Step::Kind::Hold) {
                ++j;
            }
            const int64_t start = std::llround(static_cast<double>(i) * stepFrames);
            // The gate shortens the sounding part only: two steps of 0.125 s with a gate of 0.5
            // hold for 0.125 s, and the release follows. The next note's start is not affected.
            const double hold = static_cast<double>(j - i) * stepSeconds * voice.gate;
            jobs.push_back(MakeJob(voice, start, hold, timeline[i].hz, 0.0, jobs.size()));
            i = j;
        }
    }
    return jobs;
}

} // namespace

RecipeError::RecipeError(int line, const std::string& message, const std::string& source)
    : std::runtime_error((source.empty() ? std::string() : source + (line > 0 ? " " : ": ")) +
                         (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + message),
      line(line), message(message) {}

// The sample count covers all channels: 88200 samples in two channels at 44100 Hz are one second.
double Synth::Pcm::Seconds() const {
    if (sampleRate <= 0 || channels <= 0) {
        return 0.0;
    }
    return static_cast<double>(samples.size()) / channels / sampleRate;
}

// A parsed recipe with its notes laid out and the scale that puts its loudest sample at the peak.
struct Synth::Prepared {
    Recipe recipe;
    std::vector<NoteJob> jobs;
    int64_t frames = 0;
    bool music = false;
    float scale = 0.0f;
    std::vector<float> stretch;
    // Also records which frames `stretch` holds at the moment, which Stream::Read uses to decide
    // whether to mix again.
    MixWindow window;

    explicit Prepared(std::string_view recipeText) {
        Parser parser;
        // The recipe must be in its member before the jobs are made, since they keep pointers to
        // its voices.
        recipe = parser.Parse(recipeText);
        music = recipe.mode == Mode::Music;
        jobs = music ? MusicJobs(recipe, frames) : EffectJobs(recipe, frames);

        double work = 0.0;
        for (const NoteJob& job : jobs) {
            work += NoteSamples(job);
        }
        // Refused before mixing starts. The limit equals about 2267 s of notes added together,
        // however much they overlap.
        if (work > MaxNoteSamples) {
            throw RecipeError(music ? recipe.order.back().line : recipe.lastPlayLine,
                              "too much overlapping sound to render; shorten the notes or their release");
        }
        // The mix is made a stretch at a time, twice: once to find the loudest sample, then to
        // write the scaled samples. Working out the notes twice costs less than holding the whole
        // mix in floats, which would be twice the size of the finished sound.
        stretch.resize(static_cast<std::size_t>(std::min<int64_t>(MixFrames, frames)) * Channels);
        window = MixWindow{stretch.data(), 0, 0, frames, music};
        float peak = 0.0f;
        for (int64_t begin = 0; begin < frames; begin += MixFrames) {
            MixStretch(jobs, window, begin, music);
            for (int64_t i = 0; i < 2 * window.length; ++i) {
                peak = std::max(peak, std::fabs(stretch[static_cast<std::size_t>(i)]));
            }
        }
        // Decibels to a factor: -3 dB gives about 0.708, so the loudest sample ends near 23197.
        const float target = static_cast<float>(std::pow(10.0, recipe.peakDb / 20.0));
        // A silent mix has no peak to divide by, so it gets a scale of 0 and stays silent.
        scale = peak > 0.0f ? target / peak * 32767.0f : 0.0f;
        window.length = 0;  // nothing mixed for playing yet
    }

    // Writes the samples of frames [begin, begin + window.length) made by the last MixStretch.
    void Convert(int64_t from, int64_t count, int16_t* out) const {
        // The wanted frames must lie inside the window; the offset is counted from the window's
        // first frame.
        const float* in = stretch.data() + 2 * (from - window.begin);
        for (int64_t i = 0; i < 2 * count; ++i) {
            const float v = std::clamp(in[i] * scale, -32767.0f, 32767.0f);
            // The cast cuts towards zero, so adding half with the sign of the value rounds to the
            // nearest: -1.7 becomes -2.2 and then -2. The clamp keeps the largest value, 32767.5,
            // within range after the cut.
            out[i] = static_cast<int16_t>(v + std::copysign(0.5f, v));
        }
    }
};

// Renders the whole sound into memory. It uses the same stretches as the scan in Prepared, so the
// measured scale fits the samples written here.
Synth::Pcm Synth::Render(std::string_view recipeText) {
    Prepared prepared(recipeText);
    Pcm pcm;
    pcm.sampleRate = SampleRate;
    pcm.channels = Channels;
    pcm.samples.resize(static_cast<std::size_t>(prepared.frames) * Channels);
    for (int64_t begin = 0; begin < prepared.frames; begin += MixFrames) {
        MixStretch(prepared.jobs, prepared.window, begin, prepared.music);
        prepared.Convert(begin, prepared.window.length, pcm.samples.data() + 2 * begin);
    }
    return pcm;
}

// Parsing and the peak scan happen here, so a faulty recipe throws at construction and Read has
// only mixing left to do.
Synth::Stream::Stream(std::string_view recipeText) : prepared(std::make_unique<Prepared>(recipeText)) {}

Synth::Stream::~Stream() = default;

int64_t Synth::Stream::Frames() const { return prepared->frames; }

bool Synth::Stream::Loops() const { return prepared->music; }

// Writes `count` frames, two samples each, from the current position. Music goes round its loop
// and returns `count`; an effect that ends sooner returns the frames it still had and fills the
// rest with silence. Position, window and stretch change without a lock, so calls on one stream
// must not overlap.
int64_t Synth::Stream::Read(int16_t* out, int64_t count) {
    Prepared& p = *prepared;
    int64_t written = 0;
    while (written < count) {
        if (position >= p.frames) {
            if (!p.music) {
                std::fill(out + 2 * written, out + 2 * count, int16_t{0});
                return written;
            }
            position = 0;  // round the loop
        }
        // The first call always mixes, as the constructor left the window empty. The start is
        // rounded down to a multiple of MixFrames: position 40000 lies in the stretch from 32768.
        // A loop that fits in one stretch is not mixed again on later rounds.
        if (position < p.window.begin || position >= p.window.begin + p.window.length) {
            MixStretch(p.jobs, p.window, position - position % MixFrames, p.music);
        }
        // Copies up to the end of the request or of the stretch, whichever comes first. The
        // position is inside the window here, so n is at least 1 and the loop advances.
        const int64_t n = std::min(count - written, p.window.begin + p.window.length - position);
        p.Convert(position, n, out + 2 * written);
        position += n;
        written += n;
    }
    return written;
}

std::unique_ptr<Synth::Stream> Synth::Stream::FromFile(const std::filesystem::path& path) {
    const std::optional<std::string> text = Assets::ReadFile(path);
    if (!text) {
        throw RecipeError(0, "cannot open the recipe", path.string());
    }
    try {
        return std::make_unique<Stream>(*text);
    } catch (const RecipeError& e) {
        // The parser does not know where its text came from, so the error is thrown again with the
        // same line and message plus the file's name.
        throw RecipeError(e.Line(), e.Message(), path.filename().string());
    }
}

// Reads and renders a recipe file in one go, with the same error handling as Stream::FromFile.
Synth::Pcm Synth::RenderFile(const std::filesystem::path& path) {
    const std::optional<std::string> text = Assets::ReadFile(path);
    if (!text) {
        throw RecipeError(0, "cannot open the recipe", path.string());
    }
    try {
        return Render(*text);
    } catch (const RecipeError& e) {
        throw RecipeError(e.Line(), e.Message(), path.filename().string());
    }
}

} // namespace engine
