#pragma once
// The mixer device (SDL2_mixer), or a silent stand-in that records what would play.

#include <string>
#include <vector>

namespace engine {

class AudioClip;

class AudioDevice final {
public:
    /// Opens the mixer unless `silent`; falls back to silent when no device can be opened.
    explicit AudioDevice(bool silent);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// True when sound really comes out.
    bool IsOpen() const { return open; }
    /// Plays a clip: answers the mixer channel, or -1.
    int Play(AudioClip& clip, bool loop, float volume);
    void Stop(int channel);
    bool IsPlaying(int channel, const AudioClip& clip) const;
    /// Pauses or resumes every channel, as a phone does while another app covers the game; a clip
    /// started while paused waits too. A paused clip still counts as playing.
    void SetPaused(bool paused);
    bool Paused() const { return paused; }

    /// Names of the clips started so far, in order (the silent device's record; kept when open too).
    const std::vector<std::string>& PlayLog() const { return playLog; }
    void ClearLog() { playLog.clear(); }

private:
    bool open = false;
    bool paused = false;
    std::vector<std::string> playLog;
    std::vector<const AudioClip*> channelClips;
};

} // namespace engine
