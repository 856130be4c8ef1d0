#pragma once
// The player's settings: the two volumes, calmer motion, the colour-safe look of the falling objects,
// the language and the keys and controller buttons of play. Each lives under its own preferences key;
// a value that is damaged (the wrong kind, out of range, a key nobody knows, one key for two actions)
// reads as its default, and Check() at start-up says so on stderr and stores the default back, so
// nothing else stored is touched.

#include "engine/input/Input.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// What a key or a controller button does in play.
enum class BoundAction { Left, Right, Deposit, Pause };
inline constexpr std::size_t BoundActionCount = 4;

/// One keyboard key and one controller button per action, indexed by BoundAction.
struct KeyBindings {
    std::array<engine::Key, BoundActionCount> keys{};
    std::array<engine::Key, BoundActionCount> pads{};
    bool operator==(const KeyBindings&) const = default;
};

/// A language the game offers: the stored value and the name it is shown by (in that language).
struct LanguageChoice {
    const char* value; ///< stored under LANGUAGE; "" follows the system
    const char* name;  ///< shown in the settings
};

/// Reads and stores the settings through the engine's preferences store. Main thread only.
class Settings final {
public:
    static constexpr const char* MUSICVOLUME = "musicVolume";     ///< integer 0..100
    static constexpr const char* SOUNDVOLUME = "soundVolume";     ///< integer 0..100
    static constexpr const char* REDUCEDMOTION = "reducedMotion"; ///< integer 1 on, 0 off
    static constexpr const char* COLOURSAFE = "colourSafe";       ///< integer 1 on, 0 off
    static constexpr const char* VIBRATION = "vibration";         ///< integer 1 on (the default), 0 off
    static constexpr const char* LANGUAGE = "language";           ///< text, one of Languages()
    /// Text keys of the keyboard keys (KeyName), indexed by BoundAction.
    static constexpr std::array<const char*, BoundActionCount> KEYS = {"keyLeft", "keyRight", "keyDeposit",
                                                                       "keyPause"};
    /// Text keys of the controller buttons (KeyName), indexed by BoundAction.
    static constexpr std::array<const char*, BoundActionCount> PADS = {"padLeft", "padRight", "padDeposit",
                                                                       "padPause"};
    static constexpr int DefaultVolume = 100; ///< percent, for a missing or damaged volume

    /// The stored volume in percent, 0..100.
    static int MusicVolume();
    /// The stored volume in percent, 0..100.
    static int SoundVolume();
    /// Stores a volume (clamped to 0..100) and applies both to the sound output at once.
    static void SetMusicVolume(int percent);
    /// Stores a volume (clamped to 0..100) and applies both to the sound output at once.
    static void SetSoundVolume(int percent);
    /// Hands the stored volumes to the sound output.
    static void ApplyVolumes();

    /// True when the player asked for calmer motion: panels and texts appear without bounces or
    /// blinking, and nothing shakes.
    static bool ReducedMotion();
    static void SetReducedMotion(bool on);
    /// True when bombs and crates are drawn with the colour-safe art (patterns and shapes besides colour).
    /// True unless the player turned the device's buzz off (a phone's browser).
    static bool Vibration();
    static void SetVibration(bool on);
    static bool ColourSafe();
    static void SetColourSafe(bool on);

    /// The stored language value ("" follows the system); an unknown value reads as "".
    static std::string Language();
    /// Stores one of the Languages() values; any other is ignored.
    static void SetLanguage(std::string_view value);
    /// Every language offered, "follow the system" first.
    static const std::vector<LanguageChoice>& Languages();

    /// The bindings as stored, each missing or damaged one as its default (and every one of a device
    /// whose keys collide).
    static KeyBindings Bindings();
    /// Left A, right D, deposit Space, pause P; the d-pad, A and Start on a controller.
    static KeyBindings DefaultBindings();
    /// True when `key` may be bound on the keyboard (a controller button, when `pad`): the keys that
    /// always work (the arrows, Enter, Escape) and the menus' Tab and Backspace may not.
    static bool Bindable(engine::Key key, bool pad);
    /// Binds `key` to `action` (on the controller when it is a pad key); the action that had it
    /// gets this action's old one. Answers false, storing nothing, when the key cannot be bound.
    static bool Bind(BoundAction action, engine::Key key);
    /// Stores the default bindings.
    static void ResetBindings();
    /// The keys that act on `action` in play: its bound key, the fixed one (the arrows, Enter for the
    /// deposit, Escape for pause) and its controller button.
    static std::vector<engine::Key> KeysFor(BoundAction action, const KeyBindings& bindings);
    /// The keys the player reads for an action ("A" or "Left Shift"), as the keyboard shows them.
    static std::string ShownKey(engine::Key key);

    /// At start-up: every damaged setting gets one line on stderr and its default stored back.
    static void Check();
};

} // namespace game
