#pragma once
// An audio source: a clip, loop and volume; play, stop, is playing.

#include "engine/core/Component.hpp"

#include <memory>

namespace engine {

class AudioClip;

/// A component; when no device is open it still reports playing for the clip's length in real time.
class AudioSource final : public Component {
public:
    std::shared_ptr<AudioClip> clip; ///< shared: several sources may play one clip
    bool loop = false;               ///< play round and round until stopped
    float volume = 1.0f;             ///< 0..1, read when Play starts the clip
    bool playOnStart = false;        ///< start playing before the first frame

    /// Plays the clip from its start (restarting it if it plays); one still being made starts as soon as it
    /// is ready. No clip, or one whose making failed: nothing.
    void Play();
    /// Stops the clip and forgets a waiting play.
    void Stop();
    /// True while it plays, and while it waits for its clip to be made.
    bool IsPlaying() const;

    /// Plays when playOnStart is set.
    void OnStart() override;
    /// Starts a waiting play once its clip is ready.
    void OnUpdate() override;
    /// Stops the clip.
    void OnDestroyed() override;

private:
    int channel = -1;
    double silentEndsAt = 0.0; // when no device is open: real time at which playback ends
    bool silentPlaying = false;
    bool waitingForClip = false; // asked to play before the clip was made
};

} // namespace engine
