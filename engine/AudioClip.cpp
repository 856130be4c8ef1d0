/*
 * Holds one sound's samples and turns them into a mixer chunk. Samples come ready-made or through
 * a future that Ready polls and collects; Chunk goes through Ready first, so a pending clip yields
 * null.
 */
#include "engine/AudioClip.hpp"

#include <SDL2/SDL_mixer.h>

#include <chrono>
#include <cstdio>

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<int16_t> stereoSamples)
    : name(std::move(name)), samples(std::move(stereoSamples)) {
    if (samples.size() % 2 != 0) {
        samples.push_back(0);  // keep whole stereo frames
    }
}

AudioClip::AudioClip(std::string name, std::future<std::vector<int16_t>> pendingSamples)
    : name(std::move(name)), pending(std::move(pendingSamples)) {}

bool AudioClip::Ready() {
    if (!pending.valid()) {
        return true;
    }
    if (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return false;
    }
    try {
        // get leaves the future invalid even when it throws, so later calls return true at the
        // first check and a failure is printed once.
        samples = pending.get();
    } catch (const std::exception& e) {
        // A broken sound costs that sound, not the game.
        std::fprintf(stderr, "cratefall: sound \"%s\" unavailable: %s\n", name.c_str(), e.what());
    }
    if (samples.size() % 2 != 0) {
        samples.push_back(0);
    }
    return true;
}

AudioClip::~AudioClip() {
    if (chunk != nullptr) {
        Mix_FreeChunk(chunk);  // QuickLoad chunks do not own the samples
    }
}

Mix_Chunk* AudioClip::Chunk() {
    if (chunk == nullptr && Ready() && !samples.empty()) {
        int freq = 0;
        Uint16 format = 0;
        int channels = 0;
        // With no device open the query answers 0, chunk stays null and a later call tries again.
        if (Mix_QuerySpec(&freq, &format, &channels) != 0) {
            // The chunk points into samples, so the vector must not change or reallocate from here
            // on.
            chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(samples.data()),
                                      static_cast<Uint32>(samples.size() * sizeof(int16_t)));
        }
    }
    return chunk;
}

} // namespace engine
