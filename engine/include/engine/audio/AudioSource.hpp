#pragma once
// An audio source: a clip, loop and volume; play, stop, is playing.

#include "engine/core/Component.hpp"

#include <memory>

namespace engine {

class AudioClip;

class AudioSource final : public Component {
public:
    std::shared_ptr<AudioClip> clip; ///< shared: several sources may play one clip
    bool loop = false;
    float volume = 1.0f;      ///< 0..1
    bool playOnStart = false; ///< start playing before the first frame

    /// Plays the clip; one still being made starts as soon as it is ready.
    void Play();
    void Stop();
    /// True while it plays, and while it waits for its clip to be made.
    bool IsPlaying() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

private:
    int channel = -1;
    double silentEndsAt = 0.0; // when no device is open: real time at which playback ends
    bool silentPlaying = false;
    bool waitingForClip = false; // asked to play before the clip was made
};

} // namespace engine
