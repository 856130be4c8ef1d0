#pragma once
// The settings panel of the main menu and of the pause panel: the two volumes, fullscreen (where
// there is a window to switch), calmer motion, the colour-safe look, the language, and the keys and
// controller buttons of play. Each change is stored at once (Settings) and shows at once.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "game/flow/Settings.hpp"

#include <array>
#include <functional>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

/// On an always-active object of the scene; the panel itself is a child shown while open.
class SettingsPanel final : public engine::Component {
public:
    /// The live panel of the loaded scene, or null (cached; found again after a scene load).
    static SettingsPanel* Instance();

    engine::Handle<engine::GameObject> Panel;           ///< shown while the settings are open
    engine::Handle<engine::GameObject> GeneralPage;     ///< volumes, fullscreen, motion, look, language
    engine::Handle<engine::GameObject> ControlsPage;    ///< the keys and controller buttons
    engine::Handle<engine::GameObject> GeneralTab;      ///< shows the General page
    engine::Handle<engine::GameObject> ControlsTab;     ///< shows the Controls page
    engine::Handle<engine::GameObject> ResetKeysButton; ///< on the Controls page only
    engine::Handle<engine::GameObject> ChoosePanel;     ///< "press a key" while a binding is chosen
    engine::Handle<engine::Label> ChooseText;           ///< what the choose panel asks for
    engine::Handle<engine::Image> MusicFill;            ///< the music bar's fill
    engine::Handle<engine::Image> SoundFill;            ///< the effects bar's fill
    engine::Handle<engine::Label> MusicValue;           ///< "80%"
    engine::Handle<engine::Label> SoundValue;           ///< "80%"
    engine::Handle<engine::GameObject> FullscreenRow;   ///< hidden where no window can switch
    engine::Handle<engine::Label> FullscreenValue;      ///< "On" or "Off"
    engine::Handle<engine::Label> MotionValue;          ///< "On" or "Off"
    engine::Handle<engine::GameObject> VibrationRow;    ///< shown only in the browser, where phones buzz
    engine::Handle<engine::Label> VibrationValue;       ///< "On" or "Off"
    engine::Handle<engine::Label> ColourValue;          ///< "On" or "Off"
    engine::Handle<engine::Label> LanguageValue;        ///< the language's own name
    std::array<engine::Handle<engine::Label>, BoundActionCount> KeyValues; ///< each action's key
    std::array<engine::Handle<engine::Label>, BoundActionCount> PadValues; ///< each action's button
    float ValueFont = 28.0f; ///< the largest size of a value (a long language name is drawn smaller)
    float KeyFont = 30.0f;   ///< the largest size of a key's name
    float PadFont = 28.0f;   ///< the largest size of a controller button's name
    /// Called after the bindings changed (the level hands them to its controls); may be empty.
    std::function<void()> BindingsChanged;

    /// Shows the panel with the stored values.
    void Open();
    /// Tab handlers: show one page, the other hidden; the chosen tab is drawn green.
    void ShowGeneral();
    void ShowControls();
    /// Hides the panel (and stops choosing a key).
    void Close();
    /// True while the panel is shown.
    bool IsOpen() const;

    /// Minus and plus buttons: the music (or effects) volume by `by` percent, stored and heard at once.
    void StepVolume(bool music, int by);
    /// A slider's volume: heard at once, stored when `store` (the pointer let go).
    void SetVolume(bool music, int percent, bool store);
    /// Switches the window between fullscreen and a window (remembered with the window).
    void ToggleFullscreen();
    /// Vibration row: turns the device's buzz on a bomb hit and a deposit on or off.
    void ToggleVibration();
    void ToggleReducedMotion();
    void ToggleColourSafe();
    /// The next language of Settings::Languages(), round to "System" after the last.
    void NextLanguage();
    /// Waits for the key (or, with `pad`, the controller button) for an action; Escape or B cancel.
    void ChooseBinding(BoundAction action, bool pad);
    /// Stops waiting for a key, keeping the binding.
    void CancelChoice();
    /// Back to the default keys and buttons.
    void ResetBindings();
    /// True while a key is being chosen.
    bool Choosing() const { return choosing; }

    /// Reads the stored values into the labels and bars.
    void Refresh();
    /// Takes the chosen key.
    void OnUpdate() override;

private:
    void EndChoice();
    void ShowPage(bool controls);
    bool choosing = false;
    bool choosingPad = false;
    bool fresh = false; // the frame the choice began: its keys chose the row, not the binding
    BoundAction action = BoundAction::Left;
};

} // namespace game
