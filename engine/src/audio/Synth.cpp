/*
 * Turns a text recipe into 16-bit stereo samples, either whole (Render) or piece by piece
 * (Stream). Prepared parses the recipe, lays its notes out as jobs and refuses those that are too
 * long or too costly. Level then mixes the sound once to find its peak, which must happen before
 * Convert can scale anything. After that, Render and Read mix stretch after stretch into one float
 * buffer and convert from it, with the window recording which frames the buffer holds. The file
 * functions put the file's name into the errors they pass on.
 */
#include "engine/audio/Synth.hpp"

#include "audio/SynthInternal.hpp"
#include "engine/platform/Assets.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace synth;

namespace {

// The largest magnitude among `count` samples. Its own function keeps the running maximum in a
// register: kept across the mixing call, it would live in memory and slow every step of the scan.
float Loudest(const float* samples, int64_t count) {
    float loudest = 0.0f;
    for (int64_t i = 0; i < count; ++i) {
        loudest = std::max(loudest, std::fabs(samples[i]));
    }
    return loudest;
}

// Makes one job per play and works out the sound's length. Without a given length it runs to the
// end of the latest release, capped at MaxEffectSeconds: a play at 1.0 s held for 0.5 s with a
// release of 0.05 s gives 1.55 s, or 68355 frames.
std::vector<NoteJob> EffectJobs(const Recipe& recipe, int64_t& frames) {
    std::vector<NoteJob> jobs;
    double end = 0.0;
    for (const Play& play : recipe.plays) {
        const VoiceDef& voice = recipe.voices[static_cast<std::size_t>(play.voice)];
        const int64_t start = std::llround(play.start * SampleRate);
        jobs.push_back(MakeJob(voice, start, play.duration, play.hz, play.hzEnd, jobs.size()));
        end = std::max(end, play.start + play.duration + std::max(voice.release, MinReleaseSeconds));
    }
    const double seconds = recipe.length > 0.0 ? recipe.length : std::min(end, MaxEffectSeconds);
    frames = std::max<int64_t>(1, std::llround(seconds * SampleRate));
    return jobs;
}

// Lays out a music loop in three steps: resolve the order's names to patterns, write a timeline of
// steps for each voice, then join each note with the holds after it into one job.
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
                    // The longest pattern sets how long the slot lasts.
                    slot.length = std::max(slot.length, p.length);
                }
            }
        }
        orderSteps += slot.length;
        order.push_back(std::move(slot));
    }
    // With loopBars 8, meter 4 and steps 4 the loop has 128 steps; at tempo 120 a step lasts 0.125
    // s, so the loop lasts 16 s.
    const std::size_t loopSteps =
        recipe.loopBars > 0 ? static_cast<std::size_t>(recipe.loopBars * recipe.meter * recipe.steps)
                            : orderSteps;
    const double stepSeconds = 60.0 / recipe.tempo / recipe.steps;
    const double loopSeconds = static_cast<double>(loopSteps) * stepSeconds;
    // Checked before the timeline is allocated, so a huge loop is refused without taking the
    // memory for it.
    if (loopSeconds > MaxMusicSeconds) {
        throw RecipeError(recipe.loopBars > 0 ? recipe.loopLine : recipe.order.front().line,
                          "the loop would last " + FormatNumber(loopSeconds) + " s; the limit is " +
                              FormatNumber(MaxMusicSeconds) + " s");
    }
    // Kept as a fraction and rounded only after multiplying by the step number. Rounding the step
    // itself would add up over the loop and let late notes drift off the beat.
    const double stepFrames = stepSeconds * SampleRate;
    frames = std::max<int64_t>(1, std::llround(static_cast<double>(loopSteps) * stepFrames));

    std::vector<NoteJob> jobs;
    std::vector<Step> timeline(loopSteps);
    for (std::size_t v = 0; v < recipe.voices.size(); ++v) {
        const VoiceDef& voice = recipe.voices[v];
        // Lay the order end to end, repeating it until the loop is full.
        // Shorter patterns of a slot repeat under the longest one.
        std::size_t pos = 0;
        while (pos < loopSteps) {
            for (const Slot& slot : order) {
                const Pattern* player = nullptr;
                for (const Pattern* pattern : slot.patterns) {
                    if (pattern->lanes.count(static_cast<int>(v)) > 0) {
                        // No break here: when several patterns of a slot have a lane for this
                        // voice, the last one named plays.
                        player = pattern;
                    }
                }
                for (std::size_t k = 0; k < slot.length && pos < loopSteps; ++k) {
                    // In a 16-step slot a 4-step pattern plays its step 1 again at step 5. A voice
                    // with no lane in the slot gets rests, which also end a note held from the
                    // slot before.
                    timeline[pos++] = player == nullptr
                                          ? Step{}
                                          : player->lanes.at(static_cast<int>(v)).steps[k % player->length];
                }
            }
        }
        for (std::size_t i = 0; i < loopSteps;) {
            // Rests are skipped, and so are holds with no note before them, such as one at the
            // very start of the loop.
            if (timeline[i].kind != Step::Kind::Note) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < loopSteps && timeline[j].kind == Step::Kind::Hold) {
                ++j;
            }
            const int64_t start = std::llround(static_cast<double>(i) * stepFrames);
            // A note and two holds at 0.125 s a step with a gate of 0.5 is held for 0.1875 s.
            const double hold = static_cast<double>(j - i) * stepSeconds * voice.gate;
            jobs.push_back(MakeJob(voice, start, hold, timeline[i].hz, 0.0, jobs.size()));
            i = j;
        }
    }
    return jobs;
}

} // namespace

double Synth::Pcm::Seconds() const {
    if (sampleRate <= 0 || channels <= 0) {
        return 0.0;
    }
    // The vector counts both channels: 88200 samples in stereo at 44100 Hz last 1 s.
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
    MixWindow window;
    bool levelled = false;

    explicit Prepared(std::string_view recipeText) {
        recipe = ParseRecipe(recipeText);
        music = recipe.mode == Mode::Music;
        jobs = music ? MusicJobs(recipe, frames) : EffectJobs(recipe, frames);

        // Added up before anything is mixed, as overlapping notes can cost far more than the
        // length of the sound suggests.
        double work = 0.0;
        for (const NoteJob& job : jobs) {
            work += NoteSamples(job);
        }
        if (work > MaxNoteSamples) {
            throw RecipeError(music ? recipe.order.back().line : recipe.lastPlayLine,
                              "too much overlapping sound to render; shorten the notes or their release");
        }
        // A sound shorter than one stretch gets a buffer of its own length. The window keeps a raw
        // pointer into it, so the vector must not be resized after this.
        stretch.resize(static_cast<std::size_t>(std::min<int64_t>(MixFrames, frames)) * Channels);
        window = MixWindow{stretch.data(), 0, 0, frames, music};
    }

    // The mix is made a stretch at a time, twice: once to find the loudest sample, then to write the
    // scaled samples. Working out the notes twice costs less than holding the whole mix in floats,
    // which would be twice the size of the finished sound.
    void Level() {
        // Read calls this every time, so the costly pass over the whole sound must run just once.
        if (levelled) {
            return;
        }
        levelled = true;
        float peak = 0.0f;
        for (int64_t begin = 0; begin < frames; begin += MixFrames) {
            MixStretch(jobs, window, begin, music);
            peak = std::max(peak, Loudest(stretch.data(), 2 * window.length));
        }
        // A peakDb of -3 gives a target of about 0.708 of full scale; with a loudest sample of 2.0
        // the scale is about 11599. A silent mix gets scale 0 instead of a division by zero.
        const float target = static_cast<float>(std::pow(10.0, recipe.peakDb / 20.0));
        scale = peak > 0.0f ? target / peak * 32767.0f : 0.0f;
        window.length = 0; // nothing mixed for playing yet
    }

    // Writes the samples of frames [begin, begin + window.length) made by the last MixStretch.
    void Convert(int64_t from, int64_t count, int16_t* out) const {
        // The frames asked for must lie inside the window, since the buffer holds nothing else.
        const float* in = stretch.data() + 2 * (from - window.begin);
        for (int64_t i = 0; i < 2 * count; ++i) {
            const float v = std::clamp(in[i] * scale, -32767.0f, 32767.0f);
            out[i] = static_cast<int16_t>(v + std::copysign(0.5f, v));
        }
    }
};

Synth::Pcm Synth::Render(std::string_view recipeText) {
    Prepared prepared(recipeText);
    prepared.Level();
    Pcm pcm;
    pcm.sampleRate = SampleRate;
    pcm.channels = Channels;
    pcm.samples.resize(static_cast<std::size_t>(prepared.frames) * Channels);
    // MixStretch sets window.length, which is shorter than MixFrames for the last stretch, so
    // Convert stays within the samples.
    for (int64_t begin = 0; begin < prepared.frames; begin += MixFrames) {
        MixStretch(prepared.jobs, prepared.window, begin, prepared.music);
        prepared.Convert(begin, prepared.window.length, pcm.samples.data() + 2 * begin);
    }
    return pcm;
}

Synth::Stream::Stream(std::string_view recipeText) : prepared(std::make_unique<Prepared>(recipeText)) {}

// Defined here, where Prepared is a complete type, as unique_ptr needs that to delete it.
Synth::Stream::~Stream() = default;

int64_t Synth::Stream::Frames() const {
    return prepared->frames;
}

bool Synth::Stream::Loops() const {
    return prepared->music;
}

// Read would do this on its first call; calling it earlier moves the cost of the full pass away
// from playback.
void Synth::Stream::Level() {
    prepared->Level();
}

// Fills all of `out` and answers how many frames belong to the sound. Music wraps round and gives
// the full count; an effect that runs out is padded with silence, and further calls answer 0.
int64_t Synth::Stream::Read(int16_t* out, int64_t count) {
    Prepared& p = *prepared;
    p.Level();
    int64_t written = 0;
    while (written < count) {
        if (position >= p.frames) {
            if (!p.music) {
                std::fill(out + 2 * written, out + 2 * count, int16_t{0});
                return written;
            }
            position = 0; // round the loop
        }
        // Mixes again only when the position has left the window. Stretches start at multiples of
        // MixFrames, the same ones Level measured: position 40000 loads the one from 32768.
        if (position < p.window.begin || position >= p.window.begin + p.window.length) {
            MixStretch(p.jobs, p.window, position - position % MixFrames, p.music);
        }
        // Stops at the window's end, so the next turn of the loop can fetch the following stretch
        // or wrap round.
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
        // Parse errors carry no source name, so they are thrown again with the file's name beside
        // the same line and message.
        throw RecipeError(e.Line(), e.Message(), path.filename().string());
    }
}

// Gives silence as long as the rendered sound would be. The recipe is still parsed and laid out,
// so its faults are thrown as in RenderFile, but Level and the mixing are skipped.
Synth::Pcm Synth::SilenceFile(const std::filesystem::path& path) {
    const std::optional<std::string> text = Assets::ReadFile(path);
    if (!text) {
        throw RecipeError(0, "cannot open the recipe", path.string());
    }
    try {
        const Prepared prepared(*text);
        Pcm pcm;
        pcm.sampleRate = SampleRate;
        pcm.channels = Channels;
        pcm.samples.assign(static_cast<std::size_t>(prepared.frames) * Channels, int16_t{0});
        return pcm;
    } catch (const RecipeError& e) {
        throw RecipeError(e.Line(), e.Message(), path.filename().string());
    }
}

Synth::Pcm Synth::RenderFile(const std::filesystem::path& path) {
    const std::optional<std::string> text = Assets::ReadFile(path);
    if (!text) {
        throw RecipeError(0, "cannot open the recipe", path.string());
    }
    try {
        // Render parses and mixes inside the try, so a fault found while laying out the notes gets
        // the file's name too.
        return Render(*text);
    } catch (const RecipeError& e) {
        throw RecipeError(e.Line(), e.Message(), path.filename().string());
    }
}

} // namespace engine
