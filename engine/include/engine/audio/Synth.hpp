#pragma once
// The game's sounds are not sampled: each one is a short text recipe that Synth renders at start-up.
// Keeping them as text means a sound can be tuned in an editor and reviewed in a diff.
//
// Recipe format
// -------------
// One statement per line. Words are separated by spaces or tabs; a word that starts with '#' comments
// out the rest of the line (so the note A#3 is not a comment). Indentation is only for the eye: the
// lines after `voice` or `pattern` belong to it until the next top-level statement.
//
// Pitches are note names (C4, A#3, Bb2, case-insensitive; A4 = 440 Hz; octaves 0..9) or frequencies
// such as 440Hz (10..44100).
//
// Voices (instruments); names are letters, digits and _, and a voice is defined before it is used:
//   voice NAME
//     wave sine | triangle | saw | noise | square [DUTY]   default square, DUTY 0.01..0.99 (default 0.5)
//     adsr A D S R             attack, decay, release in seconds (0..10) and sustain level (0..1);
//                              default 0.005 0.05 0.7 0.05. Attack and release never go below 1 ms and
//                              2 ms so that notes cannot click.
//     volume V                 loudness within the mix, 0..2 (default 0.5)
//     pitch P                  the pitch of `x` steps and of plays without one (default A4; for noise
//                              44100Hz, which is white noise)
//     slide SEMI [S]           glide by SEMI semitones (-96..96) over S seconds (0..10, default: while
//                              the note is held); a drum kick is a sine sliding down
//     lowpass HZ [HZ2 [S]]     one-pole low-pass at HZ (20..22050), optionally swept to HZ2 over S seconds
//                              (default: the whole note including its release)
//     highpass HZ              one-pole high-pass at HZ (20..22050)
//     vibrato RATE DEPTH [D]   RATE Hz (0.1..30), DEPTH semitones (0..12), starting D seconds into the note
//     pan P                    -1 (left) .. 1 (right), default 0
//     gate G                   fraction of its steps that a pattern note is held, 0.05..1 (default 1)
//   For noise, the pitch is how often a new random value is drawn: lower pitches give a darker,
//   grainier noise, and sliding it down gives a falling rumble.
//
// Sound effects (times in seconds):
//   play VOICE at START for DURATION [PITCH [-> PITCH2]]
//                              holds the note for DURATION (> 0, at most 30), then releases it; `->`
//                              glides to PITCH2 over DURATION, otherwise the voice's own slide applies
//   length S                   the rendered length, 0.01..30 (default: until the last release ends);
//                              the last 4 ms always fade out so a cut tail cannot click
//
// Music (a grid of steps that loops):
//   tempo BPM                  40..300, required
//   steps N                    steps per beat, 1..16 (default 4: sixteenth notes)
//   meter N                    beats per bar, 1..16 (default 4)
//   pattern NAME               starts a pattern; each following line is `VOICE STEP STEP ...` where a
//                              STEP is a pitch, `x` (the voice's own pitch), `.` (rest) or `-` (keep
//                              holding the previous note, even across into the next slot); `|` is a
//                              bar line for the eye. A note is held for its step and each `-` after it,
//                              times the voice's gate. A voice may take several lines, which join up;
//                              all voices of a pattern must end up with the same number of steps.
//   order SLOT ...             the patterns in play order, repeated as needed to fill the loop. A slot is
//                              a pattern name or several joined by '+' (such as A+beat) that play
//                              together; the shorter ones repeat under the longest, so a one-bar drum
//                              pattern can carry a four-bar tune. Patterns of a slot may not share a voice.
//   loop BARS                  the rendered length, 1..256 bars, at most 120 s (default: one pass of the
//                              order). Whatever still sounds at the end wraps round to the start, so
//                              the loop joins up seamlessly.
//
// Both:
//   peak DB                    the mix is scaled so its loudest sample sits at DB dBFS, -40..0 (default -3)
//
// A recipe is either an effect (play/length) or music (tempo/steps/meter/pattern/order/loop), never both.
// Rendering is deterministic: each note's noise has its own fixed seed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A recipe that cannot be rendered; what() reads "[source ]line N: reason".
class RecipeError : public std::runtime_error {
public:
    /// `line` is 1-based, or 0 when the fault is not tied to a line; `source` names the file, may be empty.
    RecipeError(int line, const std::string& message, const std::string& source = {});
    /// The 1-based line of the fault, 0 when there is none (e.g. an unreadable file).
    int Line() const { return line; }
    /// The reason alone, without source or line.
    const std::string& Message() const { return message; }

private:
    int line;
    std::string message;
};

/// Renders sound recipes (format above) to PCM. Stateless: safe to call from any thread.
class Synth {
    struct Prepared; // a recipe ready to mix

public:
    /// Rendered audio in the mixer's format.
    struct Pcm {
        int sampleRate = 44100;       ///< frames per second
        int channels = 2;             ///< interleaved channels, left first
        std::vector<int16_t> samples; ///< interleaved samples; size is frames * channels
        /// Duration in seconds (frames / sample rate); 0 for an empty buffer.
        double Seconds() const;
    };

    /// Static service only.
    Synth() = delete;

    /// Parses and renders a recipe; throws RecipeError (with the line) when it is malformed.
    static Pcm Render(std::string_view recipeText);
    /// Reads and renders a recipe file; throws RecipeError naming the file if unreadable or malformed.
    static Pcm RenderFile(const std::filesystem::path& path);
    /// What RenderFile makes of the file, as long as it, but silent: for where nothing is heard and
    /// only a sound's length counts. Throws as RenderFile does.
    static Pcm SilenceFile(const std::filesystem::path& path);

    /// A sound made as it is played instead of held whole in memory: the samples come out exactly
    /// as Render makes them, a stretch of about 0.7 s at a time. Finding the loudest sample (Level)
    /// costs about one rendering; reading costs about one more, spread over the play.
    /// Music loops round for ever; an effect is followed by silence. Use it from one thread at a time.
    class Stream {
    public:
        /// Parses the recipe and finds its level; throws RecipeError when it is malformed.
        explicit Stream(std::string_view recipeText);
        /// Frees the prepared recipe.
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        /// Reads a recipe file; throws RecipeError naming the file if unreadable or malformed. Never null;
        /// the caller owns the stream.
        static std::unique_ptr<Stream> FromFile(const std::filesystem::path& path);

        /// Finds the loudest sample, which the first Read needs; call it before playing starts, so that
        /// the work is not done where the sound is mixed. Only what is heard needs it.
        void Level();
        /// Length of one pass in frames (44100 per second).
        int64_t Frames() const;
        /// True for music, which wraps round at its end.
        bool Loops() const;
        /// Writes the next `frames` interleaved stereo frames (2 * frames samples, 44.1 kHz) to `out`;
        /// answers how many came before the end of an effect (the rest is silence).
        int64_t Read(int16_t* out, int64_t frames);
        /// Back to the first frame.
        void Rewind() { position = 0; }

    private:
        std::unique_ptr<Prepared> prepared;
        int64_t position = 0;
    };
};

} // namespace engine
