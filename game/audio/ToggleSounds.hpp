#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <string>
#include <vector>

namespace engine {
class Image;
} // namespace engine

namespace game {

/// The music and effects switch buttons of a scene: forwards presses to the sound manager and keeps
/// the switch icons in step with the stored switches.
class ToggleSounds final : public engine::Component {
public:
    /// The live switch set, or null (cached; found again after a scene load).
    static ToggleSounds* Instance();
    /// Replaces the cached switch set.
    static void SetInstance(ToggleSounds* toggles);

    bool SelfControlButton = false;                              ///< refresh the icons when created
    std::vector<engine::Handle<engine::Image>> SoundButtonImage; ///< icons of the effects switch
    std::vector<std::string>
        SoundPresetImages; ///< [0] effects-on sprite, [1] effects-off sprite (asset paths)
    std::vector<engine::Handle<engine::Image>> MusicButtonImage; ///< icons of the music switch
    std::vector<std::string> MusicPresetImages; ///< [0] music-on sprite, [1] music-off sprite (asset paths)
    engine::Color IconColor;                    ///< tint of every switch icon

    /// Refreshes both icon sets when SelfControlButton is set.
    void OnCreated() override;

    /// Music switch button: flips the music, then refreshes its icons.
    void ToggleMusic();
    /// Effects switch button: flips the effects, then refreshes their icons.
    void ToggleSound();
    /// Shows the effects icons for the stored effects switch.
    void SwapSoundSprite();
    /// Shows the music icons for the stored music switch, at a local scale of 1.4.
    void SwapMusicSprite();

private:
    void ShowSwitch(const std::vector<engine::Handle<engine::Image>>& icons,
                    const std::vector<std::string>& sprites, bool on, const char* which) const;
};

} // namespace game
