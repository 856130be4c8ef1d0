#include "engine/AudioClip.hpp"

#include <SDL2/SDL_mixer.h>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<int16_t> stereoSamples)
    : name(std::move(name)), samples(std::move(stereoSamples)) {
    if (samples.size() % 2 != 0) {
        samples.push_back(0);  // keep whole stereo frames
    }
}

AudioClip::~AudioClip() {
    if (chunk != nullptr) {
        Mix_FreeChunk(chunk);  // QuickLoad chunks do not own the samples
    }
}

Mix_Chunk* AudioClip::Chunk() {
    if (chunk == nullptr && !samples.empty()) {
        int freq = 0;
        Uint16 format = 0;
        int channels = 0;
        if (Mix_QuerySpec(&freq, &format, &channels) != 0) {
            chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                      static_cast<Uint32>(samples.size() * sizeof(int16_t)));
        }
    }
    return chunk;
}

} // namespace engine
