#pragma once

#include "engine/audio/AudioSource.hpp"
#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace game {

/// The background music, the three sound effects and their two remembered switches. Lives across
/// scene loads. The audio sources are scene data; the manager owns none of them.
class SoundManager final : public engine::Component {
public:
    /// Preferences key of the effects switch (1 on, anything else off).
    static constexpr const char* SoundString = "sound";
    /// Preferences key of the music switch (1 on, anything else off; stored as 1 on the first start).
    static constexpr const char* MusicString = "music";

    /// The live sound manager, or null (cached; found again when it is gone).
    static SoundManager* Instance();
    /// Replaces the cached manager.
    static void SetInstance(SoundManager* manager);

    engine::Handle<engine::AudioSource> musicSource;         ///< background music
    engine::Handle<engine::AudioSource> CollectObjectSound;  ///< a box or bonus item caught
    engine::Handle<engine::AudioSource> ExplodeSound;        ///< an object explodes
    engine::Handle<engine::AudioSource> CollectObjectSound2; ///< an object lands in the chest
    engine::Handle<engine::AudioSource> GoldSound;           ///< gold is paid
    engine::Handle<engine::AudioSource> CheerSound;          ///< a new best or a character unlocked
    bool Sound = true; ///< effects on; the copy of the effects switch that the players test

    /// Survives scene loads; takes the stored effects switch. A first start stores "on" for both
    /// switches; the music itself is left to its source.
    void OnStart() override;

    /// Stops the music when it plays, else starts it, and stores the new switch.
    void ToggleMusic();
    /// Flips the stored effects switch; turning it on plays the chest effect as a sample.
    void ToggleSound();
    /// Plays the catch effect while effects are on.
    void PlayCollectSound();
    /// Plays the chest effect while effects are on.
    void PlayCollectSound2();
    /// Plays the explosion effect while effects are on.
    void PlayExplodeSound();
    /// Plays the shower of coins while effects are on.
    void PlayGoldSound();
    /// Plays the little fanfare while effects are on.
    void PlayCheerSound();

    /// True when the stored effects switch is 1 (read from the store at every call).
    bool SoundState() const { return StoredSwitchOn(SoundString); }
    /// True when the stored music switch is 1 (read from the store at every call).
    bool MusicState() const { return StoredSwitchOn(MusicString); }
    /// True when the integer stored under `key` is 1; a missing key reads as off.
    static bool StoredSwitchOn(const char* key);

private:
    void PlayEffect(const engine::Handle<engine::AudioSource>& source) const;
};

} // namespace game
