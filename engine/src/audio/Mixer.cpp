/*
 * Passes play and stop requests from the main thread to the audio thread and mixes the sounding
 * voices into 16-bit stereo. Each play on a channel gets a number: Ask issues it, Follow starts a
 * voice under it, and End publishes it once the samples are let go. Comparing these numbers tells
 * both threads where a channel stands without sharing the voices themselves. Mix runs the audio
 * side in blocks: follow the orders, add up the voices, then apply the volumes and the pause ramp.
 */
#include "audio/Mixer.hpp"

#include "engine/audio/AudioClip.hpp"

#include <algorithm>

namespace engine {

// --- main thread ----------------------------------------------------------------------------------

int Mixer::Play(const int16_t* samples, int64_t frames, bool loop, float volume) {
    if (samples == nullptr || frames <= 0) {
        return -1;
    }
    for (int channel = 0; channel < ClipChannels; ++channel) {
        // Busy, not Playing: a stopped channel still reads its samples while it fades, so it is
        // passed over until the fade ends.
        if (!Busy(channel)) {
            Ask(channel, samples, frames, nullptr, loop, volume);
            return channel;
        }
    }
    return -1;
}

int Mixer::PlayStream(AudioClip& clip, bool loop, float volume) {
    // No Busy test is needed, as a newer play number makes Follow fade out the current stream
    // first. If two plays come in before the audio thread looks, the later one overwrites the
    // order and the earlier one is not heard.
    Ask(StreamChannel, nullptr, 0, &clip, loop, volume);
    return StreamChannel;
}

void Mixer::Stop(int channel) {
    if (channel < 0 || channel >= Slots || !Playing(channel)) {
        return;
    }
    // Makes Playing false at once, while Busy stays true until the audio thread has finished the
    // fade.
    stopped[channel] = issued[channel];
    Lock();
    orders[channel].stop = issued[channel];
    Unlock();
    ordered.store(true, std::memory_order_release);
}

bool Mixer::Playing(int channel) const {
    return Busy(channel) && stopped[channel] != issued[channel];
}

bool Mixer::Busy(int channel) const {
    if (channel < 0 || channel >= Slots) {
        return false;
    }
    // Both numbers are 0 before the first play, so an unused channel is free. After a third play,
    // issued is 3 and the channel stays busy until ended is 3 too.
    return ended[channel].load(std::memory_order_acquire) != issued[channel];
}

void Mixer::Drop(int channel) {
    if (channel < 0 || channel >= Slots) {
        return;
    }
    Lock();
    orders[channel].stop = issued[channel];
    // The order, its copy and the voice must all carry the same play number, or the next Follow
    // would start the dropped sound again.
    taken[channel] = orders[channel];
    Unlock();
    voices[channel] = Voice{};
    voices[channel].play = issued[channel];
    stopped[channel] = issued[channel];
    ended[channel].store(issued[channel], std::memory_order_release);
}

void Mixer::SetPaused(bool pause) {
    paused.store(pause, std::memory_order_release);
}

void Mixer::SetVolumes(float effects, float music) {
    effectsVolume.store(std::clamp(effects, 0.0f, 1.0f), std::memory_order_relaxed);
    musicVolume.store(std::clamp(music, 0.0f, 1.0f), std::memory_order_relaxed);
}

void Mixer::Ask(int channel, const int16_t* samples, int64_t frames, AudioClip* stream, bool loop,
                float volume) {
    // The order's stop number is left as it was: it names an earlier play, so it does not stop
    // this one.
    const uint32_t play = issued[channel] + 1;
    Lock();
    Order& order = orders[channel];
    order.play = play;
    order.samples = samples;
    order.frames = frames;
    order.stream = stream;
    order.loop = loop;
    order.volume = std::clamp(volume, 0.0f, 1.0f);
    Unlock();
    issued[channel] = play;
    ordered.store(true, std::memory_order_release);
}

// The audio thread holds the lock only to copy the orders, so waiting here is short.
void Mixer::Lock() {
    while (lock.test_and_set(std::memory_order_acquire)) {
    }
}

void Mixer::Unlock() {
    lock.clear(std::memory_order_release);
}

// --- audio thread ---------------------------------------------------------------------------------

void Mixer::Mix(int16_t* out, int frames) {
    TakeOrders();
    // Read once, so the whole buffer ramps towards one target.
    const bool hold = paused.load(std::memory_order_acquire);
    int done = 0;
    while (done < frames) {
        // Done before every block, so a play waiting for a fade to end can start within the same
        // buffer.
        for (int channel = 0; channel < Slots; ++channel) {
            Follow(channel);
        }
        if (hold && master == 0.0f) {
            // Nothing is heard: what was stopped meanwhile need not fade, and what was started waits.
            EndFades();
            // The first round marked stopped voices as fading and EndFades has just freed them;
            // this one lets waiting plays take their channels, at frame 0.
            for (int channel = 0; channel < Slots; ++channel) {
                Follow(channel);
            }
            break;
        }
        if (!AnyActive()) {
            master = hold ? 0.0f : 1.0f; // no sound to ramp
            effectsGain = effectsVolume.load(std::memory_order_relaxed);
            musicGain = musicVolume.load(std::memory_order_relaxed);
            break;
        }
        // A request for 600 frames is mixed as 256, 256 and 88.
        const int n = std::min(BlockFrames, frames - done);
        std::fill_n(mix.begin(), 2 * n, 0.0f);
        std::fill_n(musicMix.begin(), 2 * n, 0.0f);
        for (int channel = 0; channel < Slots; ++channel) {
            if (voices[channel].active) {
                MixVoice(channel, n);
            }
        }
        Write(out + 2 * done, n, hold);
        done += n;
    }
    std::fill(out + 2 * done, out + 2 * frames, int16_t{0});
}

void Mixer::TakeOrders() {
    // The flag is cleared before the copy, so an order written after it sets the flag again and is
    // picked up by the next call.
    if (!ordered.exchange(false, std::memory_order_acquire)) {
        return;
    }
    // One try instead of Lock, which would make the audio thread spin while the main thread holds
    // the lock.
    if (lock.test_and_set(std::memory_order_acquire)) {
        ordered.store(true, std::memory_order_relaxed); // the game is writing one: take them next time
        return;
    }
    taken = orders;
    lock.clear(std::memory_order_release);
}

// Starts what a channel was asked to play once it is free, and fades out what it was asked to stop
// (or to give way to a new play).
void Mixer::Follow(int channel) {
    const Order& order = taken[channel];
    Voice& voice = voices[channel];
    if (voice.active) {
        // Testing fadeLeft keeps a fade that is under way from starting over at full gain each
        // time Follow runs.
        if (voice.fadeLeft < 0 && (order.stop == voice.play || order.play != voice.play)) {
            voice.fadeLeft = FadeFrames;
        }
        return;
    }
    if (order.play == voice.play) {
        return;
    }
    voice.play = order.play;
    if (order.stop == order.play) {
        ended[channel].store(order.play, std::memory_order_release); // stopped before it began
        return;
    }
    voice.active = true;
    voice.samples = order.samples;
    voice.frames = order.frames;
    voice.at = 0;
    voice.stream = order.stream;
    voice.loop = order.loop;
    voice.fadeLeft = -1;
    voice.gain = order.volume;
    if (voice.stream != nullptr) {
        voice.stream->StartStream(order.loop, order.volume);
        voice.gain = 1.0f; // the stream applies its own volume
    }
}

bool Mixer::AnyActive() const {
    return std::any_of(voices.begin(), voices.end(), [](const Voice& v) { return v.active; });
}

void Mixer::EndFades() {
    for (int channel = 0; channel < Slots; ++channel) {
        if (voices[channel].active && voices[channel].fadeLeft >= 0) {
            End(channel);
        }
    }
}

void Mixer::MixVoice(int channel, int frames) {
    Voice& voice = voices[channel];
    if (voice.stream != nullptr) {
        // Four bytes per frame: two channels of 16 bits, so a full block of 256 frames takes 1024
        // bytes.
        voice.stream->FillFromStream(reinterpret_cast<unsigned char*>(streamed.data()), frames * 4);
        if (!Add(voice, streamed.data(), musicMix.data(), frames) || voice.stream->StreamFinished()) {
            End(channel);
        }
        return;
    }
    int made = 0;
    while (made < frames) {
        // A loop of 100 frames fills a 256-frame block in runs of 100, 100 and 56, and the next
        // block goes on from frame 56.
        if (voice.at == voice.frames) {
            if (!voice.loop) {
                break;
            }
            voice.at = 0;
        }
        const int n = static_cast<int>(std::min<int64_t>(frames - made, voice.frames - voice.at));
        if (!Add(voice, voice.samples + 2 * voice.at, mix.data() + 2 * made, n)) {
            End(channel);
            return;
        }
        voice.at += n;
        made += n;
    }
    // Catches a sound whose last frame fell exactly on the block's end, so its channel is freed
    // now and not a block later.
    if (voice.at == voice.frames && !voice.loop) {
        End(channel);
    }
}

// Adds `frames` frames at the voice's gain; answers false once its fade-out is over.
bool Mixer::Add(Voice& voice, const int16_t* in, float* to, int frames) {
    if (voice.fadeLeft < 0) {
        for (int i = 0; i < 2 * frames; ++i) {
            to[i] += static_cast<float>(in[i]) * voice.gain;
        }
        return true;
    }
    // The gain falls by 1/256 of the voice's own with each frame, from 256/256 on the first to
    // 1/256 on the last. The count lives in the voice, so a fade carries on across blocks and loop
    // ends.
    for (int i = 0; i < frames && voice.fadeLeft > 0; ++i) {
        const float gain = voice.gain * static_cast<float>(voice.fadeLeft) / FadeFrames;
        --voice.fadeLeft;
        to[2 * i] += static_cast<float>(in[2 * i]) * gain;
        to[2 * i + 1] += static_cast<float>(in[2 * i + 1]) * gain;
    }
    return voice.fadeLeft > 0;
}

void Mixer::End(int channel) {
    Voice& voice = voices[channel];
    voice.active = false;
    voice.samples = nullptr;
    voice.stream = nullptr;
    // Must come last: once the main thread sees this number, Busy turns false and the samples may
    // be freed.
    ended[channel].store(voice.play, std::memory_order_release);
}

// Loud sounds together saturate at the 16-bit range instead of wrapping round to the other sign.
void Mixer::Ramp(float& gain, float target) {
    // A full swing from 0 to 1 takes 256 frames. The min and max land exactly on the target, which
    // Mix relies on when it compares master with 0.
    constexpr float step = 1.0f / FadeFrames;
    if (gain != target) {
        gain = gain < target ? std::min(target, gain + step) : std::max(target, gain - step);
    }
}

void Mixer::Write(int16_t* out, int frames, bool hold) {
    const float target = hold ? 0.0f : 1.0f;
    const float effects = effectsVolume.load(std::memory_order_relaxed);
    const float music = musicVolume.load(std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        // Ramps move once per frame, so left and right get the same gain.
        Ramp(master, target);
        Ramp(effectsGain, effects);
        Ramp(musicGain, music);
        for (int k = 2 * i; k < 2 * i + 2; ++k) {
            const float v =
                std::clamp((mix[k] * effectsGain + musicMix[k] * musicGain) * master, -32768.0f, 32767.0f);
            // The cast cuts towards zero, so half is added away from zero first: 100.6 gives 101
            // and -100.6 gives -101. At the upper limit 32767.5 is cut back to 32767 and still
            // fits.
            out[k] = static_cast<int16_t>(v < 0.0f ? v - 0.5f : v + 0.5f);
        }
    }
}

} // namespace engine
