#pragma once
// The mixer device (SDL2_mixer), or a silent stand-in that records what would play.

#include <atomic>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

/// Owned by the Engine; main thread only (the mixer's own thread only feeds the stream).
class AudioDevice final {
public:
    /// Opens the mixer unless `silent`; falls back to silent when no device can be opened.
    explicit AudioDevice(bool silent);
    /// Halts every channel and the music hook and closes the mixer.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// True when sound really comes out.
    bool IsOpen() const { return open; }
    /// Plays a clip at `volume` (0..1): answers the mixer channel, or -1 (silent, every channel busy, no
    /// samples). A streamed clip plays through the mixer's music hook (one at a time) and answers
    /// StreamChannel. Not owned: the clip must outlive its playing. Always logged in PlayLog.
    int Play(AudioClip& clip, bool loop, float volume);
    /// Halts a channel (or the stream); -1 and unknown channels are ignored.
    void Stop(int channel);
    /// True while `channel` still plays `clip` (false once it ended or went to another clip; always false
    /// when silent).
    bool IsPlaying(int channel, const AudioClip& clip) const;
    /// Pauses or resumes every channel and the streamed music, as a phone does while another app covers
    /// the game; a clip started while paused waits too. A paused clip still counts as playing.
    void SetPaused(bool paused);
    /// True between SetPaused(true) and SetPaused(false).
    bool Paused() const { return paused; }

    /// Names of the clips started so far, in order (the silent device's record; kept when open too).
    const std::vector<std::string>& PlayLog() const { return playLog; }
    /// Empties the play log.
    void ClearLog() { playLog.clear(); }

    /// The channel number that stands for the music hook.
    static constexpr int StreamChannel = 1000;

private:
    static void FeedStream(void* device, unsigned char* out, int bytes);
    void Unhook();
    AudioClip* streaming = nullptr; // the clip on the music hook
    bool open = false;
    std::atomic<bool> paused{false}; // read by the mixer thread that feeds the streamed music
    std::vector<std::string> playLog;
    std::vector<const AudioClip*> channelClips;
};

} // namespace engine
