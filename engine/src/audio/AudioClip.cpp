/*
 * Holds one sound as 16-bit stereo samples or as a synth stream, either of which may still be on
 * its way in a future. Ready() polls that future and moves the result into place, so the clip
 * stays empty until a call finds the work done. StartStream resets the play position, volume and
 * finished flag that FillFromStream then uses block by block. PlayedOn records the device for the
 * destructor to release the clip from.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/audio/AudioDevice.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace engine {

namespace {
template <class T> bool Arrived(const std::future<T>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
} // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> stereoSamples)
    : name(std::move(name)), samples(std::move(stereoSamples)) {
    if (samples.size() % 2 != 0) {
        samples.push_back(0); // keep whole stereo frames
    }
}

AudioClip::AudioClip(std::string name, std::future<std::vector<int16_t>> pendingSamples)
    : name(std::move(name)), pending(std::move(pendingSamples)) {}

AudioClip::AudioClip(std::string name, std::future<std::unique_ptr<Synth::Stream>> pendingStream)
    : name(std::move(name)), pendingStream(std::move(pendingStream)) {}

// Never waits: a future still at work gives false. get() leaves the future invalid even when it
// throws, so a failed sound is reported once and from then on counts as ready, with nothing in it.
bool AudioClip::Ready() {
    if (!pending.valid() && !pendingStream.valid()) {
        return true;
    }
    if ((pending.valid() && !Arrived(pending)) || (pendingStream.valid() && !Arrived(pendingStream))) {
        return false;
    }
    try {
        if (pending.valid()) {
            samples = pending.get();
        } else {
            stream = pendingStream.get();
        }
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
    // The audio thread may still be reading the samples or the stream (a sound fades out after it is
    // stopped): the device ends those channels before they go.
    if (playedOn != nullptr && !playedOnAlive.expired()) {
        playedOn->Release(*this);
    }
}

void AudioClip::PlayedOn(AudioDevice& device, std::weak_ptr<void> alive) {
    playedOn = &device;
    playedOnAlive = std::move(alive);
}

void AudioClip::StartStream(bool loop, float volume) {
    if (stream) {
        stream->Rewind();
    }
    streamLoops = loop;
    streamVolume = std::clamp(volume, 0.0f, 1.0f);
    streamPlayed = 0;
    streamFinished = false;
}

void AudioClip::FillFromStream(unsigned char* out, int bytes) {
    auto* pcm = reinterpret_cast<int16_t*>(out);
    const int64_t frames = bytes / 4;
    int64_t made = 0;
    if (stream && !streamFinished) {
        // A sound that doesn't loop asks for no more than it has left: with 300 frames left of a
        // 1024-frame block, 300 are read and the fill below zeroes values 600 to 2047.
        const int64_t wanted = streamLoops ? frames : std::min(frames, stream->Frames() - streamPlayed);
        made = stream->Read(pcm, std::max<int64_t>(0, wanted));
        streamPlayed += made;
        if (!streamLoops && (streamPlayed >= stream->Frames() || made < wanted)) {
            streamFinished = true;
        }
    }
    std::fill(pcm + 2 * made, pcm + 2 * frames, int16_t{0});
    if (streamVolume < 1.0f) {
        for (int64_t i = 0; i < 2 * made; ++i) {
            pcm[i] = static_cast<int16_t>(static_cast<float>(pcm[i]) * streamVolume);
        }
    }
}

} // namespace engine
