#include "game/audio/ToggleSounds.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/core/Transform.hpp"
#include "engine/ui/Image.hpp"
#include "game/audio/SoundManager.hpp"

#include <cstdio>

namespace game {

ToggleSounds* ToggleSounds::Instance() {
    return engine::Singleton<ToggleSounds>::Get();
}

void ToggleSounds::SetInstance(ToggleSounds* toggles) {
    engine::Singleton<ToggleSounds>::Set(toggles);
}

void ToggleSounds::OnCreated() {
    if (SelfControlButton) {
        SwapSoundSprite();
        SwapMusicSprite();
    }
}

void ToggleSounds::ToggleMusic() {
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->ToggleMusic();
    }
    SwapMusicSprite();
}

void ToggleSounds::ToggleSound() {
    if (SoundManager* sounds = SoundManager::Instance()) {
        sounds->ToggleSound();
    }
    SwapSoundSprite();
}

void ToggleSounds::SwapSoundSprite() {
    if (SoundButtonImage.empty()) {
        return;
    }
    ShowSwitch(SoundButtonImage, SoundPresetImages, SoundManager::StoredSwitchOn(SoundManager::SoundString),
               "effects");
}

void ToggleSounds::SwapMusicSprite() {
    ShowSwitch(MusicButtonImage, MusicPresetImages, SoundManager::StoredSwitchOn(SoundManager::MusicString),
               "music");
    for (const engine::Handle<engine::Image>& icon : MusicButtonImage) {
        if (engine::Image* image = icon.Get()) {
            image->GetTransform().SetLocalScale({1.4f, 1.4f, 1.4f});
        }
    }
}

void ToggleSounds::ShowSwitch(const std::vector<engine::Handle<engine::Image>>& icons,
                              const std::vector<std::string>& sprites, bool on, const char* which) const {
    const size_t index = on ? 0 : 1;
    const bool haveSprite = index < sprites.size();
    if (!haveSprite && !icons.empty()) {
        std::fprintf(stderr, "cratefall: the %s switch has no %s icon; its icons keep their sprite\n", which,
                     on ? "on" : "off");
    }
    for (const engine::Handle<engine::Image>& icon : icons) {
        if (engine::Image* image = icon.Get()) {
            if (haveSprite) {
                image->sprite = sprites[index];
            }
            image->color = IconColor;
        }
    }
}

} // namespace game
