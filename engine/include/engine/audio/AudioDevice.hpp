#pragma once
// The sound output: SDL's audio device fed by our own mixer, or a silent stand-in that records what
// would play.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class Mixer;

/// Owned by the Engine; main thread only (SDL's audio thread runs the mixer alone).
class AudioDevice final {
public:
    /// Opens SDL's audio device unless `silent`; falls back to silent when none can be opened.
    explicit AudioDevice(bool silent);
    /// Closes the device (which waits for the audio thread to finish its last buffer).
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// True when sound really comes out.
    bool IsOpen() const { return open; }
    /// Plays a clip at `volume` (0..1): answers its channel, or -1 (silent, every channel busy, no
    /// samples). A streamed clip plays on the one stream channel (a new one replaces the one playing) and
    /// answers StreamChannel. The clip stays referenced until it ends; destroying it earlier ends it at
    /// once. Always logged in PlayLog.
    int Play(AudioClip& clip, bool loop, float volume);
    /// Stops a channel (or the stream) with a short fade; -1 and unknown channels are ignored.
    void Stop(int channel);
    /// True while `channel` still plays `clip` (false once it ended, was stopped or went to another clip;
    /// always false when silent).
    bool IsPlaying(int channel, const AudioClip& clip) const;
    /// Pauses or resumes every channel and the streamed music, as a phone does while another app covers
    /// the game; a clip started while paused waits too. A paused clip still counts as playing.
    void SetPaused(bool paused);
    /// True between SetPaused(true) and SetPaused(false).
    bool Paused() const { return paused; }
    /// The player's volumes (each clamped to 0..1): every effect and the music are heard at their own
    /// volume times these, changed at once for what already sounds. Kept when silent too.
    void SetVolumes(float effects, float music);
    /// The effects volume last set (1 until then).
    float EffectsVolume() const { return effectsVolume; }
    /// The music volume last set (1 until then).
    float MusicVolume() const { return musicVolume; }
    /// Ends at once every channel that plays `clip`, so that its samples can go. The clip's destructor
    /// calls it.
    void Release(const AudioClip& clip);

    /// Names of the clips started so far, in order (the silent device's record; kept when open too).
    const std::vector<std::string>& PlayLog() const { return playLog; }
    /// Empties the play log.
    void ClearLog() { playLog.clear(); }

    /// The channel number that stands for the stream channel.
    static constexpr int StreamChannel = 1000;

private:
    static void Feed(void* mixer, uint8_t* out, int bytes);
    int MixerChannel(int channel) const;

    std::unique_ptr<Mixer> mixer; // while open
    uint32_t device = 0;          // SDL's audio device id, 0 when silent
    bool open = false;
    bool paused = false;
    float effectsVolume = 1.0f;
    float musicVolume = 1.0f;
    std::vector<std::string> playLog;
    std::vector<const AudioClip*> channelClips;            // the clip each mixer channel plays or last played
    std::shared_ptr<int> alive = std::make_shared<int>(0); // clips that played here hold it weakly
};

} // namespace engine
