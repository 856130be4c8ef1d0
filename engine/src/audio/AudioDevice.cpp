#include "engine/audio/AudioDevice.hpp"

#include "engine/audio/AudioClip.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
constexpr int Channels = 16;
}

AudioDevice::AudioDevice(bool silent) {
    if (silent) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "cratefall: no audio (%s); playing silently\n", SDL_GetError());
        return;
    }
    // Our clips are 44.1 kHz stereo 16-bit; SDL converts if the device wants something else.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        std::fprintf(stderr, "cratefall: no audio device (%s); playing silently\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(Channels);
    channelClips.assign(Channels, nullptr);
    open = true;
}

AudioDevice::~AudioDevice() {
    if (open) {
        Unhook();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

int AudioDevice::Play(AudioClip& clip, bool loop, float volume) {
    playLog.push_back(clip.Name());
    if (!open) {
        return -1;
    }
    if (clip.Streamed()) {
        Unhook();
        clip.StartStream(loop, volume);
        streaming = &clip;
        Mix_HookMusic(&AudioDevice::FeedStream, this); // takes the audio lock, so the fields are seen
        return StreamChannel;
    }
    Mix_Chunk* chunk = clip.Chunk();
    if (chunk == nullptr) {
        return -1;
    }
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= Channels) {
        return -1; // every channel busy: the effect is dropped
    }
    Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    channelClips[static_cast<size_t>(channel)] = &clip;
    if (paused) {
        Mix_Pause(channel);
    }
    return channel;
}

void AudioDevice::SetPaused(bool pause) {
    paused = pause;
    if (!open) {
        return;
    }
    if (pause) {
        Mix_Pause(-1);
    } else {
        Mix_Resume(-1);
    }
}

void AudioDevice::FeedStream(void* device, unsigned char* out, int bytes) {
    auto* self = static_cast<AudioDevice*>(device);
    if (self->paused) {
        // Paused like the channels (an advertisement covers the game): silence, and the music waits.
        std::fill(out, out + bytes, static_cast<unsigned char>(0));
        return;
    }
    self->streaming->FillFromStream(out, bytes);
}

void AudioDevice::Unhook() {
    if (streaming != nullptr) {
        Mix_HookMusic(nullptr, nullptr);
        streaming = nullptr;
    }
}

void AudioDevice::Stop(int channel) {
    if (open && channel == StreamChannel) {
        Unhook();
        return;
    }
    if (open && channel >= 0 && channel < Channels) {
        Mix_HaltChannel(channel);
        channelClips[static_cast<size_t>(channel)] = nullptr;
    }
}

bool AudioDevice::IsPlaying(int channel, const AudioClip& clip) const {
    if (open && channel == StreamChannel) {
        return streaming == &clip && !clip.StreamFinished();
    }
    if (!open || channel < 0 || channel >= Channels) {
        return false;
    }
    return channelClips[static_cast<size_t>(channel)] == &clip && Mix_Playing(channel) != 0;
}

} // namespace engine
