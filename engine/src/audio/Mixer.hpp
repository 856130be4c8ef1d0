#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error "engine/src/audio/Mixer.hpp is internal to the engine; use engine/audio/AudioDevice.hpp instead"
#endif
// Mixes what plays into the audio device's buffer: a fixed set of channels for clips held in memory
// (the effects) and one channel for a clip made as it plays (the music).

#include <array>
#include <atomic>
#include <cstdint>

namespace engine {

class AudioClip;

/// The main thread asks (Play, Stop, SetPaused) and the audio thread mixes (Mix). The two meet in
/// atomics and in a spin lock that either side holds for a few stores, never while mixing, so the
/// audio thread never waits for the game and never allocates. Samples are interleaved stereo 16-bit
/// at 44.1 kHz. Members say which thread may call them.
class Mixer final {
public:
    static constexpr int ClipChannels = 16;            ///< clips held in memory that can sound at once
    static constexpr int StreamChannel = ClipChannels; ///< the one channel of a streamed clip
    static constexpr int FadeFrames = 256;             ///< a stopped or paused sound fades over 5.8 ms

    Mixer() = default;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// Main thread. Plays `frames` stereo frames from `samples` at `volume` (0..1), round and round
    /// when `loop`. Answers the channel, or -1 when every clip channel is busy or there is nothing to
    /// play. Not owned: the samples must stay until Busy(channel) turns false (or Drop).
    int Play(const int16_t* samples, int64_t frames, bool loop, float volume);
    /// Main thread. Plays a streamed clip on StreamChannel from its start at `volume` (0..1), once the
    /// one it plays now has faded out. The audio thread reads the clip until Busy(StreamChannel) is false.
    int PlayStream(AudioClip& clip, bool loop, float volume);
    /// Main thread. Fades the channel out; it stops counting as playing at once. Unknown channels and
    /// channels that do not play are ignored.
    void Stop(int channel);
    /// Main thread. True from Play until the sound ends or is stopped; a paused sound still plays.
    bool Playing(int channel) const;
    /// Main thread. True while the audio thread may still read the channel's samples or stream.
    bool Busy(int channel) const;
    /// Main thread, and only while Mix cannot run (the audio device locked, or never started): ends the
    /// channel at once, so its samples may go.
    void Drop(int channel);
    /// Any thread. Fades everything out and holds it where it is, or fades it back in.
    void SetPaused(bool paused);
    /// Any thread. The player's volumes (each clamped to 0..1) for the clip channels (the effects) and
    /// the stream channel (the music), on top of each sound's own volume; what sounds now follows within
    /// a fade's length, so a slider dragged across does not crackle.
    void SetVolumes(float effects, float music);

    /// Audio thread. Writes `frames` stereo frames of the mix to `out`, saturated at the 16-bit range.
    void Mix(int16_t* out, int frames);

private:
    static constexpr int Slots = ClipChannels + 1;
    static constexpr int BlockFrames = 256; // mixed at a time, in floats

    struct Order {         // what the main thread asks of a channel
        uint32_t play = 0; // number of the latest play; 0 before the first
        uint32_t stop = 0; // the play that is to stop (if it is still the one playing)
        const int16_t* samples = nullptr;
        int64_t frames = 0;
        AudioClip* stream = nullptr;
        bool loop = false;
        float volume = 1.0f;
    };
    struct Voice {         // what the audio thread plays on a channel
        uint32_t play = 0; // the order it follows
        bool active = false;
        const int16_t* samples = nullptr;
        int64_t frames = 0;
        int64_t at = 0;
        AudioClip* stream = nullptr;
        bool loop = false;
        float gain = 1.0f;
        int fadeLeft = -1; // frames left of its fade-out; -1 while it does not fade
    };

    void Ask(int channel, const int16_t* samples, int64_t frames, AudioClip* stream, bool loop, float volume);
    void Lock();
    void Unlock();
    // Audio thread.
    void TakeOrders();
    void Follow(int channel);
    bool AnyActive() const;
    void EndFades();
    void MixVoice(int channel, int frames);
    bool Add(Voice& voice, const int16_t* in, float* mix, int frames);
    void End(int channel);
    void Write(int16_t* out, int frames, bool hold);
    static void Ramp(float& gain, float target);

    // Main thread.
    std::array<uint32_t, Slots> issued{};  // the latest play asked of each channel
    std::array<uint32_t, Slots> stopped{}; // the latest play stopped on each channel

    // Shared.
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::array<Order, Slots> orders{};                // guarded by lock
    std::atomic<bool> ordered{false};                 // set after each new order
    std::array<std::atomic<uint32_t>, Slots> ended{}; // the last play whose samples the audio thread let go
    std::atomic<bool> paused{false};
    std::atomic<float> effectsVolume{1.0f};
    std::atomic<float> musicVolume{1.0f};

    // Audio thread.
    std::array<Order, Slots> taken{};
    std::array<Voice, Slots> voices{};
    float master = 1.0f;                           // ramps to 0 while paused, back to 1 after
    float effectsGain = 1.0f;                      // ramps to effectsVolume
    float musicGain = 1.0f;                        // ramps to musicVolume
    std::array<float, 2 * BlockFrames> mix{};      // the effects
    std::array<float, 2 * BlockFrames> musicMix{}; // the stream
    std::array<int16_t, 2 * BlockFrames> streamed{};
};

} // namespace engine
