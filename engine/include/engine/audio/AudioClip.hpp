#pragma once
// A sound in memory: 44.1 kHz stereo 16-bit samples, playable through the audio device.

#include "engine/audio/Synth.hpp"

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioDevice;

/// Shared between audio sources through std::shared_ptr; main thread, except where a member says otherwise.
/// Destroying it ends at once whatever channel still plays it.
class AudioClip final {
public:
    /// Takes interleaved stereo samples at 44100 Hz.
    AudioClip(std::string name, std::vector<int16_t> stereoSamples);
    /// A clip whose samples are still being made (say, synthesised on a worker thread): it has no
    /// length and plays nothing until they arrive. If making them fails, the clip stays empty and
    /// the reason goes to stderr once. Destroying it waits for the samples.
    AudioClip(std::string name, std::future<std::vector<int16_t>> pendingSamples);
    /// Takes itself off the audio device that played it; waits for samples or a stream still being made.
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The name it was made with (what the play log records).
    const std::string& Name() const { return name; }
    /// A clip made as it plays, from a stream of samples (the music): nothing of it is held whole
    /// in memory. The stream is made on a worker thread, like a pending clip's samples.
    AudioClip(std::string name, std::future<std::unique_ptr<Synth::Stream>> pendingStream);

    /// True once the samples are in (an empty clip counts); asks a pending clip without waiting.
    bool Ready();
    /// True when there is nothing to play (no samples, or still pending).
    bool Empty() const { return samples.empty() && !stream; }
    /// True when it plays from a stream (on the mixer's stream channel) rather than from samples in memory.
    bool Streamed() const { return stream != nullptr; }
    /// Length in seconds (0 while pending).
    double Seconds() const {
        return stream ? static_cast<double>(stream->Frames()) / 44100.0
                      : static_cast<double>(samples.size()) / (2.0 * 44100.0);
    }

    /// The interleaved stereo samples (empty while pending, and for a streamed clip).
    const std::vector<int16_t>& Samples() const { return samples; }

    /// Starts the stream from its beginning at `volume` (0..1); it plays round its loop when `loop`, else
    /// once. The mixer calls it on the audio thread.
    void StartStream(bool loop, float volume);
    /// True once a stream that does not loop has played to its end. Any thread.
    bool StreamFinished() const { return streamFinished.load(); }
    /// Fills `bytes` of a 16-bit stereo buffer from the stream (the audio thread).
    void FillFromStream(unsigned char* out, int bytes);
    /// Remembers the open device that plays it, so that destroying the clip can end its channels there
    /// first. `alive` expires with the device. The device calls it.
    void PlayedOn(AudioDevice& device, std::weak_ptr<void> alive);

private:
    std::string name;
    std::vector<int16_t> samples;
    std::future<std::vector<int16_t>> pending;
    std::unique_ptr<Synth::Stream> stream;
    std::future<std::unique_ptr<Synth::Stream>> pendingStream;
    bool streamLoops = true;
    float streamVolume = 1.0f;
    int64_t streamPlayed = 0;
    std::atomic<bool> streamFinished{false};
    AudioDevice* playedOn = nullptr;
    std::weak_ptr<void> playedOnAlive;
};

} // namespace engine
