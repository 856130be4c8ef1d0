/*
 * Reads and writes the player's settings straight in the preferences store; no setting is cached
 * here, so a getter sees what the store holds now. Volumes, the language and the bindings are
 * checked as they are read, and a bad value is replaced in the answer only. Bindings pass through
 * ReadDevice, which handles keyboard and controller as two separate sets of four. Check applies
 * the same rules once and writes the defaults over what is damaged.
 */
#include "game/flow/Settings.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/Prefs.hpp"

#include <algorithm>
#include <cstdio>

namespace game {

namespace {
using engine::Key;
using Kind = engine::Preferences::Kind;

// The keys that act in play whatever the bindings say: the menus and the first-run hint rely on them.
constexpr std::array<Key, BoundActionCount> FixedKeys = {Key::Left, Key::Right, Key::Enter, Key::Escape};

// Checks the kind before the number, so text under the key never reaches GetInt. An out-of-range
// number is not clamped but dropped: a stored 150 and a stored -5 both read as 100.
int ReadVolume(const char* key) {
    engine::Preferences& prefs = Prefs();
    if (prefs.KindOf(key) != Kind::Integer) {
        return Settings::DefaultVolume;
    }
    const int32_t v = prefs.GetInt(key, Settings::DefaultVolume);
    return v >= 0 && v <= 100 ? v : Settings::DefaultVolume;
}

// Only the integer 1 means on; an absent key, another kind or a 2 all read as off.
bool ReadSwitch(const char* key) {
    return Prefs().KindOf(key) == Kind::Integer && Prefs().GetInt(key, 0) == 1;
}

void StoreSwitch(const char* key, bool on) {
    Prefs().TrySetInt(key, on ? 1 : 0);
}

bool KnownLanguage(std::string_view value) {
    const auto& all = Settings::Languages();
    return std::any_of(all.begin(), all.end(), [&](const LanguageChoice& c) { return value == c.value; });
}

// One device's four bindings as stored; `damaged` tells whether any had to fall back to its default.
std::array<Key, BoundActionCount> ReadDevice(bool pad, bool& damaged) {
    const KeyBindings defaults = Settings::DefaultBindings();
    std::array<Key, BoundActionCount> keys = pad ? defaults.pads : defaults.keys;
    const auto& names = pad ? Settings::PADS : Settings::KEYS;
    engine::Preferences& prefs = Prefs();
    damaged = false;
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        const Kind kind = prefs.KindOf(names[i]);
        // An absent key is no damage: its slot keeps the default set above.
        if (kind == Kind::Absent) {
            continue;
        }
        // A value of the wrong kind becomes Key::Other, which Bindable refuses, so it takes the
        // same path as a key that may not be bound.
        const Key key = kind == Kind::Text ? engine::KeyFromName(prefs.GetString(names[i])) : Key::Other;
        if (Settings::Bindable(key, pad)) {
            keys[i] = key;
        } else {
            damaged = true;
        }
    }
    // Runs once the defaults are in place, because a default can clash with a stored key: with
    // only keyLeft stored, as D, Left and Right would both be D, and all four go back to A, D,
    // Space and P.
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        for (std::size_t j = i + 1; j < BoundActionCount; ++j) {
            if (keys[i] == keys[j]) {
                damaged = true;
                return pad ? defaults.pads : defaults.keys; // which of the two was meant cannot be told
            }
        }
    }
    return keys;
}

void StoreDevice(bool pad, const std::array<Key, BoundActionCount>& keys) {
    const auto& names = pad ? Settings::PADS : Settings::KEYS;
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        Prefs().TrySetString(names[i], engine::KeyName(keys[i]));
    }
}

void Damaged(const char* what, const char* outcome) {
    std::fprintf(stderr, "cratefall: the stored %s damaged; %s\n", what, outcome);
}

int Clamped(int percent) {
    return std::clamp(percent, 0, 100);
}
} // namespace

int Settings::MusicVolume() {
    return ReadVolume(MUSICVOLUME);
}

int Settings::SoundVolume() {
    return ReadVolume(SOUNDVOLUME);
}

// The store comes first, because ApplyVolumes takes no argument and reads both volumes back from
// the preferences.
void Settings::SetMusicVolume(int percent) {
    Prefs().TrySetInt(MUSICVOLUME, Clamped(percent));
    ApplyVolumes();
}

void Settings::SetSoundVolume(int percent) {
    Prefs().TrySetInt(SOUNDVOLUME, Clamped(percent));
    ApplyVolumes();
}

void Settings::ApplyVolumes() {
    // Loudness is heard roughly by the square of the gain: half way on the slider sounds half as loud.
    const auto gain = [](int percent) {
        // 50 percent gives a gain of 0.25, 100 gives 1 and 0 gives 0.
        const float f = static_cast<float>(percent) / 100.0f;
        return f * f;
    };
    engine::Engine::Current().Audio().SetVolumes(gain(SoundVolume()), gain(MusicVolume()));
}

bool Settings::ReducedMotion() {
    return ReadSwitch(REDUCEDMOTION);
}

void Settings::SetReducedMotion(bool on) {
    StoreSwitch(REDUCEDMOTION, on);
}

bool Settings::Vibration() {
    // On unless switched off: a stored 0 is the only "off".
    return engine::Engine::Current().Prefs().GetInt(VIBRATION, 1) != 0;
}

void Settings::SetVibration(bool on) {
    StoreSwitch(VIBRATION, on);
}

bool Settings::ColourSafe() {
    return ReadSwitch(COLOURSAFE);
}

void Settings::SetColourSafe(bool on) {
    StoreSwitch(COLOURSAFE, on);
}

std::string Settings::Language() {
    if (Prefs().KindOf(LANGUAGE) != Kind::Text) {
        return "";
    }
    std::string value = Prefs().GetString(LANGUAGE);
    return KnownLanguage(value) ? value : "";
}

void Settings::SetLanguage(std::string_view value) {
    if (KnownLanguage(value)) {
        Prefs().TrySetString(LANGUAGE, value);
    }
}

// Built on the first call and kept, so callers may hold the reference. KnownLanguage accepts just
// these values: take an entry out and a stored choice of it reads as the system's language.
const std::vector<LanguageChoice>& Settings::Languages() {
    static const std::vector<LanguageChoice> all = {{"", engine::TrLater("System")},
                                                    {"en", "English"},
                                                    {"de", "Deutsch"},
                                                    {"fr", "Français"},
                                                    {"es", "Español"},
                                                    {"it", "Italiano"},
                                                    {"pt_BR", "Português (Brasil)"},
                                                    {"nl", "Nederlands"},
                                                    {"pl", "Polski"},
                                                    {"ru", "Русский"}};
    return all;
}

// Slots follow the order of BoundAction. Each default must pass Bindable for its device and differ
// from the other three, because ReadDevice falls back to them without a further test.
KeyBindings Settings::DefaultBindings() {
    return {{Key::A, Key::D, Key::Space, Key::P}, {Key::PadLeft, Key::PadRight, Key::PadA, Key::PadStart}};
}

// Also filters the stored bindings in ReadDevice, so refusing one more key here makes a saved use
// of it count as damaged.
bool Settings::Bindable(Key key, bool pad) {
    if (key == Key::Other || engine::IsPadKey(key) != pad) {
        return false;
    }
    if (pad) {
        return key != Key::PadB; // B always backs out (and pauses in play)
    }
    return std::find(FixedKeys.begin(), FixedKeys.end(), key) == FixedKeys.end() && key != Key::Tab &&
           key != Key::Backspace;
}

// The damage flag is filled but not passed on; only Check reports it, so reading the bindings
// prints nothing.
KeyBindings Settings::Bindings() {
    bool damaged = false;
    return {ReadDevice(false, damaged), ReadDevice(true, damaged)};
}

// The key itself picks the device, so the other device's bindings are neither changed nor written.
bool Settings::Bind(BoundAction action, Key key) {
    const bool pad = engine::IsPadKey(key);
    if (!Bindable(key, pad)) {
        return false;
    }
    KeyBindings b = Bindings();
    auto& keys = pad ? b.pads : b.keys;
    const auto at = static_cast<std::size_t>(action);
    // With the defaults, binding D to Left first gives Right the old A, then Left takes D: D, A,
    // Space, P. The slot must be overwritten after the loop, or its old key would be lost before
    // the swap.
    for (Key& other : keys) {
        if (other == key) {
            other = keys[at]; // the two actions swap: no key is left doing two things
        }
    }
    keys[at] = key;
    StoreDevice(pad, keys);
    return true;
}

void Settings::ResetBindings() {
    const KeyBindings d = DefaultBindings();
    StoreDevice(false, d.keys);
    StoreDevice(true, d.pads);
}

// One index reads all three arrays, which is why FixedKeys must keep the order of BoundAction:
// Deposit is 2 and gives Space, Enter and PadA with the defaults.
std::vector<Key> Settings::KeysFor(BoundAction action, const KeyBindings& bindings) {
    const auto at = static_cast<std::size_t>(action);
    return {bindings.keys[at], FixedKeys[at], bindings.pads[at]};
}

std::string Settings::ShownKey(Key key) {
    switch (key) {
    case Key::PadA:
        return engine::Tr("A button");
    case Key::PadB:
        return engine::Tr("B button");
    case Key::PadX:
        return engine::Tr("X button");
    case Key::PadY:
        return engine::Tr("Y button");
    case Key::PadBack:
        // TRANSLATORS: the controller button of that name.
        return engine::Tr("Back");
    case Key::PadStart:
        // TRANSLATORS: the controller button of that name.
        return engine::Tr("Start");
    case Key::PadLeftShoulder:
        return "LB";
    case Key::PadRightShoulder:
        return "RB";
    case Key::PadLeft:
        return engine::Tr("Pad left");
    case Key::PadRight:
        return engine::Tr("Pad right");
    case Key::PadUp:
        return engine::Tr("Pad up");
    case Key::PadDown:
        return engine::Tr("Pad down");
    case Key::LeftShift:
        return engine::Tr("Left Shift");
    case Key::RightShift:
        return engine::Tr("Right Shift");
    case Key::LeftCtrl:
        return engine::Tr("Left Ctrl");
    case Key::RightCtrl:
        return engine::Tr("Right Ctrl");
    case Key::LeftAlt:
        return engine::Tr("Left Alt");
    case Key::RightAlt:
        return engine::Tr("Right Alt");
    case Key::PageUp:
        return engine::Tr("Page Up");
    case Key::PageDown:
        return engine::Tr("Page Down");
    case Key::Left:
        // TRANSLATORS: the arrow key, as a key binding shows it.
        return engine::Tr("Left");
    case Key::Right:
        // TRANSLATORS: the arrow key, as a key binding shows it.
        return engine::Tr("Right");
    case Key::Up:
        // TRANSLATORS: the arrow key, as a key binding shows it.
        return engine::Tr("Up");
    case Key::Down:
        // TRANSLATORS: the arrow key, as a key binding shows it.
        return engine::Tr("Down");
    case Key::Space:
        return engine::Tr("Space");
    case Key::Enter:
        return engine::Tr("Enter");
    case Key::Escape:
        return engine::Tr("Escape");
    case Key::Tab:
        return engine::Tr("Tab");
    case Key::Backspace:
        return engine::Tr("Backspace");
    case Key::Home:
        return engine::Tr("Home");
    case Key::End:
        return engine::Tr("End");
    case Key::Insert:
        return engine::Tr("Insert");
    case Key::Delete:
        return engine::Tr("Delete");
    // Letters and whatever else has no case above show the engine's own name, which is also the
    // text stored for a binding.
    default:
        return engine::KeyName(key);
    }
}

// Looks at the raw stored kinds and values, because the getters hide damage behind defaults. An
// absent volume, switch or language stays absent.
void Settings::Check() {
    engine::Preferences& prefs = Prefs();
    for (const char* key : {MUSICVOLUME, SOUNDVOLUME}) {
        const Kind kind = prefs.KindOf(key);
        if (kind != Kind::Absent &&
            !(kind == Kind::Integer && prefs.GetInt(key) >= 0 && prefs.GetInt(key) <= 100)) {
            // Compares pointers, which works because the loop takes its keys from these same
            // constants.
            Damaged(key == MUSICVOLUME ? "music volume is" : "sound volume is", "it is back at 100");
            prefs.TrySetInt(key, DefaultVolume);
        }
    }
    for (const char* key : {REDUCEDMOTION, COLOURSAFE}) {
        const Kind kind = prefs.KindOf(key);
        if (kind != Kind::Absent &&
            !(kind == Kind::Integer && (prefs.GetInt(key) == 0 || prefs.GetInt(key) == 1))) {
            Damaged(key == REDUCEDMOTION ? "reduced-motion switch is" : "colour-safe switch is", "it is off");
            prefs.TrySetInt(key, 0);
        }
    }
    if (prefs.KindOf(LANGUAGE) != Kind::Absent &&
        !(prefs.KindOf(LANGUAGE) == Kind::Text && KnownLanguage(prefs.GetString(LANGUAGE)))) {
        Damaged("language is", "the system's language is used");
        prefs.TrySetString(LANGUAGE, "");
    }
    // Each device is read and repaired by itself, so a damaged controller button leaves the
    // keyboard's stored keys alone.
    for (const bool pad : {false, true}) {
        bool damaged = false;
        const auto keys = ReadDevice(pad, damaged);
        if (damaged) {
            Damaged(pad ? "controller buttons are" : "key bindings are",
                    "the damaged ones are back at their defaults");
            StoreDevice(pad, keys);
        }
    }
}

} // namespace game
