/*
 * Drives one clip on the audio device: Play asks for a channel and remembers it, Stop gives it up,
 * and IsPlaying checks that channel against the clip. A Play that comes before the clip is ready
 * is kept as a flag, and OnUpdate carries it out later.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"

namespace engine {

void AudioSource::Play() {
    if (!clip) {
        return;
    }
    if (!clip->Ready()) {
        Stop();
        waitingForClip = true;
        return;
    }
    if (clip->Empty()) {
        return; // its making failed (already reported)
    }
    AudioDevice& device = Engine::Current().Audio();
    if (channel >= 0 && device.IsPlaying(channel, *clip)) {
        device.Stop(channel);
    }
    channel = device.Play(*clip, loop, volume);
    silentPlaying = true;
    // With the device closed, IsPlaying goes by this time: a 2 s clip started at 10 s counts as
    // playing until 12 s.
    silentEndsAt = Time::RealTime() + clip->Seconds();
}

void AudioSource::Stop() {
    if (channel >= 0 && clip) {
        AudioDevice& device = Engine::Current().Audio();
        if (device.IsPlaying(channel, *clip)) {
            device.Stop(channel);
        }
    }
    channel = -1;
    silentPlaying = false;
    waitingForClip = false;
}

bool AudioSource::IsPlaying() const {
    if (!clip) {
        return false;
    }
    if (waitingForClip) {
        return true;
    }
    const AudioDevice& device = Engine::Current().Audio();
    if (device.IsOpen()) {
        return channel >= 0 && device.IsPlaying(channel, *clip);
    }
    return silentPlaying && (loop || Time::RealTime() < silentEndsAt);
}

void AudioSource::OnStart() {
    if (playOnStart) {
        Play();
    }
}

void AudioSource::OnUpdate() {
    if (waitingForClip && clip && clip->Ready()) {
        // Cleared before Play, which returns early for an empty clip and would leave IsPlaying
        // answering true.
        waitingForClip = false;
        Play();
    }
}

void AudioSource::OnDestroyed() {
    Stop();
}

} // namespace engine
