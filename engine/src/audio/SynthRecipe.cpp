// Reading a sound recipe: the statements of voices, effects and music, checked as they come.
#include "audio/SynthInternal.hpp"
#include "engine/audio/Synth.hpp"

#include <algorithm>
#include <cmath>

namespace engine::synth {

namespace {

// Turns the text of a sound recipe into a Recipe in one pass from top to bottom, throwing
// RecipeError with a line number at the first thing it cannot accept. Parse cuts the text into
// lines and words, and ParseLine sends each line to a handler by its first word and by the block
// that is open, which context remembers. The handlers append to the one shared recipe, and the
// newest voice or pattern is always the last in its list. Voices must be defined before the lines
// that use them, while an order may name patterns that come later. What needs the whole text, or a
// whole pattern, is checked afterwards by Validate and FinishPattern.
class Parser {
public:
    Recipe Parse(std::string_view text) {
        int lineNo = 0;
        // Starts at 1 so that an error about an empty text still names a real line.
        int lastContentLine = 1;
        std::size_t pos = 0;
        // The test is <= because a text ending in a newline has one more, empty, line after it.
        // For "a\n" the second round starts at pos 2, equal to the size, finds no newline and
        // breaks out.
        while (pos <= text.size()) {
            const std::size_t newline = text.find('\n', pos);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            ++lineNo;
            const std::vector<std::string_view> words = Tokenize(text.substr(pos, end - pos));
            if (!words.empty()) {
                // Trailing blank lines are left out, so a complaint about something absent points
                // at the last line with words on it.
                lastContentLine = lineNo;
            }
            ParseLine(words, lineNo);
            if (newline == std::string_view::npos) {
                break;
            }
            pos = newline + 1;
        }
        // The end of the text closes an open pattern just as a top-level keyword does; without
        // this call the last pattern would get neither its lane check nor its length.
        FinishPattern();
        Validate(lastContentLine);
        // recipe is a member, so a plain return would copy it. The move leaves this parser spent,
        // good for one Parse only.
        return std::move(recipe);
    }

private:
    // Voice lets property lines through, and Pattern makes a line with an unfamiliar first word a
    // lane. None allows neither.
    enum class Context { None, Voice, Pattern };

    Recipe recipe;
    Context context = Context::None;
    // The transparent std::less<> lets Once search with a string_view without building a
    // std::string first.
    std::map<std::string, int, std::less<>> seen; // once-only keywords and where they were given

    // Blank lines leave the context alone, so they may stand inside a voice or pattern block.
    // Property words are tested first, then top-level keywords, and what remains is a lane if a
    // pattern is open. ParseVoice refuses both kinds of keyword as names, so a lane's first word
    // cannot be mistaken for one.
    void ParseLine(const std::vector<std::string_view>& words, int line) {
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
        if (!IsTopLevel(keyword)) {
            if (context == Context::Pattern) {
                ParseLane(words, line);
                return;
            }
            throw RecipeError(line, "unknown keyword " + Quote(keyword));
        }
        // This must run before the branches below: FinishPattern looks at recipe.patterns.back(),
        // which a new 'pattern' line is about to replace. Clearing the context closes a voice
        // block too, and only 'voice' and 'pattern' open a new one.
        FinishPattern();
        context = Context::None;
        // Every keyword that IsTopLevel accepts needs a branch in this chain, since there is no
        // final else: a line without one would be dropped silently.
        if (keyword == "voice") {
            ParseVoice(words, line);
        } else if (keyword == "play") {
            ParsePlay(words, line);
        } else if (keyword == "length") {
            recipe.length = ParseRanged(Setting(words, line, "length SECONDS", Mode::Effect), line, "length",
                                        0.01, MaxEffectSeconds);
        } else if (keyword == "peak") {
            // Mode::Unknown leaves the recipe's mode as it is, so a peak suits effects and music
            // alike and does not decide between them.
            recipe.peakDb =
                ParseRanged(Setting(words, line, "peak DB", Mode::Unknown), line, "peak", -40.0, 0.0);
        } else if (keyword == "tempo") {
            recipe.tempo =
                ParseRanged(Setting(words, line, "tempo BPM", Mode::Music), line, "tempo", 40.0, 300.0);
        } else if (keyword == "steps") {
            recipe.steps =
                ParseCount(Setting(words, line, "steps PER_BEAT", Mode::Music), line, "steps", 1, 16);
        } else if (keyword == "meter") {
            recipe.meter =
                ParseCount(Setting(words, line, "meter BEATS_PER_BAR", Mode::Music), line, "meter", 1, 16);
        } else if (keyword == "loop") {
            recipe.loopBars =
                ParseCount(Setting(words, line, "loop BARS", Mode::Music), line, "loop", 1, 256);
            // Setting admits a single 'loop' line, so this is the line of the bar count stored
            // above.
            recipe.loopLine = line;
        } else if (keyword == "pattern") {
            ParsePatternHeader(words, line);
        } else if (keyword == "order") {
            // The keyword counts as a word, so one line holds up to 1023 slots. 'order' does not
            // go through Once: further lines add their slots to the end of the list.
            Arity(words, line, 2, 1024, "order PATTERN[+PATTERN...] ...");
            EnterMode(Mode::Music, keyword, line);
            for (std::size_t i = 1; i < words.size(); ++i) {
                recipe.order.push_back(ParseSlot(words[i], line));
            }
        }
    }

    // Both limits count the keyword itself, so a statement with exactly one value passes 2 and 2.
    // Handlers call this before they index into words, which is what keeps words[1] and later ones
    // in bounds.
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

    // A keyword with one value that may be given once, and only in recipes of `mode` (any recipe for
    // Mode::Unknown); answers the value.
    std::string_view Setting(const std::vector<std::string_view>& words, int line, std::string_view usage,
                             Mode mode) {
        Arity(words, line, 2, 2, usage);
        if (mode != Mode::Unknown) {
            EnterMode(mode, words[0], line);
        }
        Once(words[0], line);
        return words[1];
    }

    // Records the first use of a keyword and rejects the second, naming the earlier line. Only
    // statements read through Setting come here; voice properties may be repeated, and the later
    // value replaces the earlier one.
    void Once(std::string_view keyword, int line) {
        const auto found = seen.find(keyword);
        if (found != seen.end()) {
            throw RecipeError(line,
                              Quote(keyword) + " was already given on line " + std::to_string(found->second));
        }
        seen.emplace(std::string(keyword), line);
    }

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

    // Answers the index in recipe.voices, or -1. Plays and lanes store this index, so voices may
    // only ever be appended; removing or reordering them would make stored indexes point at the
    // wrong voice.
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
        // A lane starts with the bare voice name, so a name that is also a keyword would be read
        // as that keyword. 'x' is kept for the step that plays a note without a pitch of its own.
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
        // Set after the push, so the property lines that follow find this voice at
        // recipe.voices.back().
        context = Context::Voice;
    }

    // Relies on ParseLine letting it run only in Context::Voice, which guarantees that back()
    // exists and is the voice being described. The optional trailing values are written on every
    // line, with a fallback when absent, so a repeated property does not inherit a time from the
    // earlier one.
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
            if (words.size() == 3) {
                // Looks at the wave just set above, so the duty is judged against the kind on this
                // same line.
                if (voice.wave != Wave::Square) {
                    throw RecipeError(line, "only a square wave takes a duty value");
                }
                voice.duty = ParseRanged(words[2], line, "duty", 0.01, 0.99);
            }
        } else if (keyword == "adsr") {
            Arity(words, line, 5, 5, "adsr ATTACK DECAY SUSTAIN RELEASE");
            // Times are in seconds, and sustain is a level from 0 to 1. An attack or release of 0
            // is accepted here; Envelope raises both to its minimum times when the note is
            // rendered.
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
            // A time of 0 stands for the length of the note: MakeJob then spreads the slide over
            // the hold. 'slide -12' on a 440 Hz note held for half a second falls to 220 Hz over
            // that half second.
            voice.slideSeconds =
                words.size() == 3 ? ParseRanged(words[2], line, "slide time", 0.0, 10.0) : 0.0;
        } else if (keyword == "lowpass") {
            Arity(words, line, 2, 4, "lowpass HZ [HZ_END [SECONDS]]");
            voice.lowFrom = ParseRanged(words[1], line, "low-pass cutoff", 20.0, 22050.0);
            // Without an end value the sweep covers log2(1) = 0 octaves, so the cutoff stays put.
            // The lower limit of 20 also matters to Filters, which divides by lowFrom and takes a
            // logarithm.
            voice.lowTo = words.size() >= 3
                              ? ParseRanged(words[2], line, "low-pass end cutoff", 20.0, 22050.0)
                              : voice.lowFrom;
            // With 0 here, Filters stretches the sweep over the whole note, release included.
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
            // NoteRenderer turns this into an angle of (pan + 1) * pi / 4: -1 gives 0 and only the
            // left side sounds, 1 gives pi / 2 and only the right.
            voice.pan = ParseRanged(words[1], line, "pan", -1.0, 1.0);
        } else if (keyword == "gate") {
            Arity(words, line, 2, 2, "gate FRACTION");
            voice.gate = ParseRanged(words[1], line, "gate", 0.05, 1.0);
        }
    }

    // The word count tells the forms apart: 6 words have no pitch, 7 have one, 9 have a glide
    // between two. 8 lies within the Arity limits but means an arrow with nothing after it, so it
    // gets its own message.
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
        // Read without a range because 0 itself must be refused, and the two limits have separate
        // messages.
        play.duration = ParseNumber(words[5], line, "duration");
        if (play.duration <= 0.0) {
            throw RecipeError(line, "duration must be greater than 0, not " + FormatNumber(play.duration));
        }
        if (play.duration > MaxEffectSeconds) {
            throw RecipeError(line, "duration " + FormatNumber(play.duration) + " is out of range (at most " +
                                        FormatNumber(MaxEffectSeconds) + ")");
        }
        if (words.size() >= 7) {
            // When the pitch is left out, hz is not touched; MakeJob uses the voice's default
            // pitch for an hz that is not above 0.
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
            // An end pitch takes the place of the voice's own slide: MakeJob glides to it over the
            // whole hold and then ignores slideSemitones.
            play.hzEnd = ParsePitch(words[8], line);
        }
        recipe.plays.push_back(play);
        // Overwritten by each play, so it ends as the last one in the text, which need not be the
        // last to sound.
        recipe.lastPlayLine = line;
    }

    // Splits one slot at its plus signs: "a+b" yields a, then b from pos 2. Names are not looked
    // up here, because their patterns may be defined further down; Validate does that, using the
    // line stored in the entry.
    static OrderEntry ParseSlot(std::string_view word, int line) {
        OrderEntry entry;
        entry.line = line;
        std::size_t pos = 0;
        while (true) {
            const std::size_t plus = word.find('+', pos);
            // When no plus is left, npos is passed on as the length and substr runs to the end of
            // the word.
            const std::string_view name =
                word.substr(pos, plus == std::string_view::npos ? plus : plus - pos);
            // Catches "+a", "a++b" and "a+". In the last, pos equals the word's size, which substr
            // still accepts, giving an empty name.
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
        // Only other patterns are compared, so a pattern may share its name with a voice: the two
        // are looked up in separate lists.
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

    // Adds the steps of one line to a voice's lane in the open pattern. The lane is created on
    // first use and extended after that, so a long lane can be spread over several lines starting
    // with the same voice.
    void ParseLane(const std::vector<std::string_view>& words, int line) {
        const int voice = FindVoice(words[0]);
        if (voice < 0) {
            throw RecipeError(line, "unknown voice " + Quote(words[0]) + " in pattern " +
                                        Quote(recipe.patterns.back().name) +
                                        " (define voices before patterns)");
        }
        Lane& lane = recipe.patterns.back().lanes[voice];
        // Moves along with each added line, so a length error points at the end of the lane.
        lane.lastLine = line;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view word = words[i];
            // Bars are only there for the reader: "x - | . x" is four steps, and the position of
            // the bar is not checked against the meter.
            if (word == "|") {
                continue;
            }
            Step step;
            if (word == ".") {
                step.kind = Step::Kind::Rest;
            } else if (word == "-") {
                step.kind = Step::Kind::Hold;
            } else if (word == "x") {
                // hz is left alone here, unlike in the branch below, so the step carries no pitch
                // of its own.
                step.kind = Step::Kind::Note;
            } else {
                step.kind = Step::Kind::Note;
                step.hz = ParsePitch(word, line);
            }
            lane.steps.push_back(step);
        }
    }

    // Closes the open pattern, if there is one, by requiring lanes of equal length and storing
    // that length. Calling it with no pattern open does nothing, so ParseLine can call it before
    // every top-level statement.
    void FinishPattern() {
        if (context != Context::Pattern) {
            return;
        }
        context = Context::None;
        Pattern& pattern = recipe.patterns.back();
        const Lane* longest = nullptr;
        int longestVoice = 0;
        for (const auto& [voice, lane] : pattern.lanes) {
            // The strict comparison keeps the first of several equally long lanes, which is the
            // one the message below names.
            if (longest == nullptr || lane.steps.size() > longest->steps.size()) {
                longest = &lane;
                longestVoice = voice;
            }
        }
        // Covers a pattern without lanes as well as one whose lanes are all bare voice names.
        if (longest == nullptr || longest->steps.empty()) {
            throw RecipeError(pattern.line, "pattern " + Quote(pattern.name) + " has no steps");
        }
        // The longest lane is taken as the intended length and the shorter one is blamed. With
        // lanes of 16 and 12 steps, the error names the voice with 12 and its last line.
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

    // Checks what no single line can show. It comes after the whole text because tempo, order and
    // patterns may be given in any sequence.
    void Validate(int lastLine) {
        // Voices and a peak do not set a mode, so a recipe holding nothing else ends here.
        if (recipe.mode == Mode::Unknown) {
            throw RecipeError(lastLine,
                              "nothing to play: add 'play' lines, or a 'tempo', patterns and an 'order'");
        }
        if (recipe.mode == Mode::Effect) {
            return;
        }
        // An accepted 'tempo' is never below 40, so a value not above 0 means the line was not
        // given.
        if (recipe.tempo <= 0.0) {
            throw RecipeError(recipe.modeLine, "music needs a 'tempo' line");
        }
        if (recipe.order.empty()) {
            throw RecipeError(lastLine, "music needs an 'order' line naming its patterns");
        }
        for (const OrderEntry& entry : recipe.order) {
            // Made afresh for each slot: a voice may appear in many slots, but only once within
            // one. The lane keys came from FindVoice, so they fit this size.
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
                    // For "a+b" with voice 0 in both, a leaves owner[0] at 0, and b then finds it
                    // taken and names a through that index. "a+a" fails the same way.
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

} // namespace

// Uses a new Parser for each call, since the seen keywords, the context and the recipe all carry
// over within one. A failure leaves as a RecipeError, so no half-read recipe is returned.
Recipe ParseRecipe(std::string_view text) {
    Parser parser;
    return parser.Parse(text);
}

} // namespace engine::synth

namespace engine {

RecipeError::RecipeError(int line, const std::string& message, const std::string& source)
    : std::runtime_error((source.empty() ? std::string() : source + (line > 0 ? " " : ": ")) +
                         (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + message),
      line(line), message(message) {}

} // namespace engine
