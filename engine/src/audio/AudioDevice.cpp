/*
 * Opens the SDL audio output and plays clips on it through a Mixer, which SDL's audio thread calls
 * by way of Feed. Play picks the stream or sample path, then notes the clip in channelClips, the
 * table IsPlaying and Release use to tell whose sound a channel carries. Without an open device
 * the calls still work but make no sound.
 */
#include "engine/audio/AudioDevice.hpp"

#include "audio/Mixer.hpp"
#include "engine/audio/AudioClip.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
// The stream channel comes on top of the clip channels, so channelClips has a slot for it too.
constexpr int MixerChannels = Mixer::ClipChannels + 1;
}

AudioDevice::AudioDevice(bool silent) {
    if (silent) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "cratefall: no audio (%s); playing silently\n", SDL_GetError());
        return;
    }
    mixer = std::make_unique<Mixer>();
    // Our clips are 44.1 kHz stereo 16-bit; SDL converts if the device wants something else. 1024
    // frames (23 ms) a buffer keeps the callback rare without making the effects late.
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &AudioDevice::Feed;
    wanted.userdata = mixer.get();
    SDL_AudioSpec obtained{};
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::fprintf(stderr, "cratefall: no audio device (%s); playing silently\n", SDL_GetError());
        mixer.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    channelClips.assign(MixerChannels, nullptr);
    open = true;
    // SDL opens a device paused; the callback starts only here, once the mixer and the channel
    // table exist.
    SDL_PauseAudioDevice(device, 0);
}

AudioDevice::~AudioDevice() {
    if (open) {
        // Closing ends the callback, which holds a raw pointer to the mixer, before the mixer
        // member is destroyed.
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::Feed(void* mixer, uint8_t* out, int bytes) {
    // A stereo frame of 16-bit samples is 4 bytes, so a 4096-byte buffer asks for 1024 frames.
    static_cast<Mixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(out), bytes / 4);
}

int AudioDevice::MixerChannel(int channel) const {
    if (channel == StreamChannel) {
        return Mixer::StreamChannel;
    }
    return channel >= 0 && channel < Mixer::ClipChannels ? channel : -1;
}

int AudioDevice::Play(AudioClip& clip, bool loop, float volume) {
    // Logged before the checks, so a request counts even when it makes no sound: silent device,
    // clip not ready or empty, or no free channel.
    playLog.push_back(clip.Name());
    if (!open || !clip.Ready() || clip.Empty()) {
        return -1;
    }
    const int channel = clip.Streamed()
                            ? mixer->PlayStream(clip, loop, volume)
                            : mixer->Play(clip.Samples().data(),
                                          static_cast<int64_t>(clip.Samples().size() / 2), loop, volume);
    if (channel < 0) {
        return -1; // every channel busy: the effect is dropped
    }
    channelClips[static_cast<size_t>(channel)] = &clip;
    clip.PlayedOn(*this, alive);
    return channel == Mixer::StreamChannel ? StreamChannel : channel;
}

void AudioDevice::Stop(int channel) {
    if (open) {
        mixer->Stop(MixerChannel(channel));
    }
}

bool AudioDevice::IsPlaying(int channel, const AudioClip& clip) const {
    const int at = open ? MixerChannel(channel) : -1;
    // A channel number can be reused by a later sound, so the clip must match as well as the
    // channel being active.
    return at >= 0 && channelClips[static_cast<size_t>(at)] == &clip && mixer->Playing(at);
}

void AudioDevice::SetPaused(bool pause) {
    paused = pause;
    if (open) {
        mixer->SetPaused(pause);
    }
}

void AudioDevice::SetVolumes(float effects, float music) {
    effectsVolume = std::clamp(effects, 0.0f, 1.0f);
    musicVolume = std::clamp(music, 0.0f, 1.0f);
    if (open) {
        mixer->SetVolumes(effectsVolume, musicVolume);
    }
}

void AudioDevice::Release(const AudioClip& clip) {
    if (!open) {
        return;
    }
    // A stream that gave way to another may still be fading out on the stream channel.
    const auto reads = [&](int channel) {
        return mixer->Busy(channel) && (channelClips[static_cast<size_t>(channel)] == &clip ||
                                        (channel == Mixer::StreamChannel && clip.Streamed()));
    };
    // This first pass runs without the lock, so releasing a clip that no channel reads never holds
    // up the audio callback.
    bool busy = false;
    for (int channel = 0; channel < MixerChannels; ++channel) {
        busy = busy || reads(channel);
    }
    if (busy) {
        SDL_LockAudioDevice(device); // rare (a clip goes while it sounds): waiting out one buffer is fine
        for (int channel = 0; channel < MixerChannels; ++channel) {
            // Asked again under the lock, because a channel may have finished since the first
            // pass.
            if (reads(channel)) {
                mixer->Drop(channel);
            }
        }
        SDL_UnlockAudioDevice(device);
    }
    // Forgets the address even on idle channels; otherwise a new clip allocated at the same place
    // could be taken for this one by IsPlaying.
    for (const AudioClip*& played : channelClips) {
        if (played == &clip) {
            played = nullptr;
        }
    }
}

} // namespace engine
