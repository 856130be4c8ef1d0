#pragma once
// A sound in memory: 44.1 kHz stereo 16-bit samples, playable through the audio device.

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AudioClip final {
public:
    /// Takes interleaved stereo samples at 44100 Hz.
    AudioClip(std::string name, std::vector<int16_t> stereoSamples);
    /// A clip whose samples are still being made (say, synthesised on a worker thread): it has no
    /// length and plays nothing until they arrive. If making them fails, the clip stays empty and
    /// the reason goes to stderr once. Destroying it waits for the samples.
    AudioClip(std::string name, std::future<std::vector<int16_t>> pendingSamples);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name; }
    /// True once the samples are in (an empty clip counts); asks a pending clip without waiting.
    bool Ready();
    /// True when there is nothing to play (no samples, or still pending).
    bool Empty() const { return samples.empty(); }
    /// Length in seconds (0 while pending).
    double Seconds() const { return static_cast<double>(samples.size()) / (2.0 * 44100.0); }
    /// The mixer's chunk, made on first use when a device is open (null when silent).
    Mix_Chunk* Chunk();

private:
    std::string name;
    std::vector<int16_t> samples;
    std::future<std::vector<int16_t>> pending;
    Mix_Chunk* chunk = nullptr;
};

} // namespace engine
