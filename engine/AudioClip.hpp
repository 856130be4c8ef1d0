#pragma once
// A sound in memory: 44.1 kHz stereo 16-bit samples, playable through the audio device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AudioClip final {
public:
    /// Takes interleaved stereo samples at 44100 Hz.
    AudioClip(std::string name, std::vector<int16_t> stereoSamples);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name; }
    /// Length in seconds.
    double Seconds() const { return static_cast<double>(samples.size()) / (2.0 * 44100.0); }
    /// The mixer's chunk, made on first use when a device is open (null when silent).
    Mix_Chunk* Chunk();

private:
    std::string name;
    std::vector<int16_t> samples;
    Mix_Chunk* chunk = nullptr;
};

} // namespace engine
