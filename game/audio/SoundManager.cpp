#include "game/audio/SoundManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/Settings.hpp"

namespace game {

SoundManager* SoundManager::Instance() {
    return engine::Singleton<SoundManager>::Get();
}

void SoundManager::SetInstance(SoundManager* manager) {
    engine::Singleton<SoundManager>::Set(manager);
}

bool SoundManager::StoredSwitchOn(const char* key) {
    return Prefs().GetInt(key, 0) == 1;
}

void SoundManager::OnStart() {
    KeepAcrossLoads();
    engine::Preferences& prefs = Prefs();
    if (prefs.HasKey(SoundString)) {
        Sound = prefs.GetInt(SoundString, 0) == 1;
    } else {
        prefs.TrySetInt(SoundString, 1);
        Sound = true;
    }
    // A first start plays the music (its source starts itself), so the switch is stored as on
    // too: otherwise the icon would say off while the music plays. A stored value is kept.
    if (!prefs.HasKey(MusicString)) {
        prefs.TrySetInt(MusicString, 1);
    }
    Settings::ApplyVolumes();
}

void SoundManager::ToggleMusic() {
    engine::AudioSource* music = musicSource.Get();
    if (music == nullptr) {
        return;
    }
    // What the player hears decides, not the stored switch: the two can disagree.
    if (music->IsPlaying()) {
        music->Stop();
        Prefs().TrySetInt(MusicString, 0);
    } else {
        music->Play();
        Prefs().TrySetInt(MusicString, 1);
    }
}

void SoundManager::ToggleSound() {
    if (SoundState()) {
        Sound = false;
        Prefs().TrySetInt(SoundString, 0);
        return;
    }
    Sound = true;
    Prefs().TrySetInt(SoundString, 1);
    PlayCollectSound2();
}

void SoundManager::PlayCollectSound() {
    PlayEffect(CollectObjectSound);
}

void SoundManager::PlayCollectSound2() {
    PlayEffect(CollectObjectSound2);
}

void SoundManager::PlayExplodeSound() {
    PlayEffect(ExplodeSound);
}

void SoundManager::PlayGoldSound() {
    PlayEffect(GoldSound);
}

void SoundManager::PlayCheerSound() {
    PlayEffect(CheerSound);
}

void SoundManager::PlayEffect(const engine::Handle<engine::AudioSource>& source) const {
    if (!Sound) {
        return;
    }
    if (engine::AudioSource* effect = source.Get()) {
        effect->Play();
    }
}

} // namespace game
