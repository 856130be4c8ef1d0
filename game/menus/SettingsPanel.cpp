/*
 * Turns button presses into changes of the stored settings and of the labels and bars that show
 * them. Refresh copies the stored values into the widgets, and Open runs it before the panel
 * appears. Volume and toggle handlers update just their own widgets, while a new language or
 * binding calls for a full Refresh. Choosing a key spans several frames: ChooseBinding records
 * what is wanted, OnUpdate watches the input until a key is bound or the choice is cancelled, and
 * EndChoice stops the wait. Widgets are reached through handles tested on each use, so a scene may
 * leave some out.
 */
#include "game/menus/SettingsPanel.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include <algorithm>
#include <string>

namespace game {

namespace {
std::string OnOff(bool on) {
    return on ? engine::Tr("On") : engine::Tr("Off");
}

void Show(const engine::Handle<engine::Label>& label, const std::string& text) {
    if (engine::Label* l = label.Get()) {
        l->text = text;
    }
}

// A value takes the room its label has: a long one (a language's name, "Right Shift") is drawn
// smaller rather than past its button's rims, up to `largest`.
void ShowFitted(const engine::Handle<engine::Label>& label, const std::string& text, float largest) {
    // The text is measured at size 100 to get its width per unit of font size, which gives the
    // size that just fills the label. For example, a text 500 wide at 100 needs 5 per unit, so a
    // label 120 wide gets size 24 even when `largest` is 28.
    engine::Label* l = label.Get();
    if (l == nullptr) {
        return;
    }
    l->text = text;
    // Set before measuring, so an empty text or a label without a UiElement still ends up at
    // `largest`, not at the size a previous value left.
    l->fontSize = largest;
    const auto* room = l->Object().GetComponent<engine::UiElement>();
    const float perPixel = engine::Engine::Current().Metrics().OutlinedWidth(text, 100.0f) / 100.0f;
    if (room != nullptr && perPixel > 0.0f) {
        l->fontSize = std::min(largest, room->size.x / perPixel);
    }
}

void ShowVolume(const engine::Handle<engine::Image>& fill, const engine::Handle<engine::Label>& value,
                int percent) {
    if (engine::Image* f = fill.Get()) {
        f->fillAmount = static_cast<float>(percent) / 100.0f;
    }
    Show(value, std::to_string(percent) + "%");
}

std::string ActionName(BoundAction action) {
    switch (action) {
    case BoundAction::Left:
        return engine::Tr("Walk left");
    case BoundAction::Right:
        return engine::Tr("Walk right");
    case BoundAction::Deposit:
        return engine::Tr("Deposit");
    case BoundAction::Pause:
        return engine::Tr("Pause");
    }
    // Reached just for a value outside the enumerators; the switch has no default.
    return "";
}
} // namespace

SettingsPanel* SettingsPanel::Instance() {
    return engine::Singleton<SettingsPanel>::Get();
}

// Starts on the General page whichever page was open last. The panel is activated last, so it
// doesn't appear with old values.
void SettingsPanel::Open() {
    ShowPage(false);
    Refresh();
    if (engine::GameObject* panel = Panel.Get()) {
        panel->SetActive(true);
    }
}

void SettingsPanel::ShowGeneral() {
    ShowPage(false);
}

void SettingsPanel::ShowControls() {
    ShowPage(true);
}

void SettingsPanel::ShowPage(bool controls) {
    const auto show = [](const engine::Handle<engine::GameObject>& o, bool on) {
        if (engine::GameObject* g = o.Get()) {
            g->SetActive(on);
        }
    };
    // The reset button has its own handle and is switched along with the Controls page.
    show(GeneralPage, !controls);
    show(ControlsPage, controls);
    show(ResetKeysButton, controls);
    const auto look = [](const engine::Handle<engine::GameObject>& tab, bool chosen) {
        if (engine::GameObject* t = tab.Get()) {
            if (auto* image = t->GetComponent<engine::Image>()) {
                image->sprite = chosen ? "art/button_green.svg" : "art/button_blue.svg";
            }
        }
    };
    look(GeneralTab, !controls);
    look(ControlsTab, controls);
}

void SettingsPanel::Close() {
    // The choice must end here too: OnUpdate looks at `choosing` and not at whether the panel is
    // open, so a key pressed later would still be bound.
    EndChoice();
    if (engine::GameObject* panel = Panel.Get()) {
        panel->SetActive(false);
    }
}

// Tests the whole hierarchy, so a panel whose parent is inactive counts as closed.
bool SettingsPanel::IsOpen() const {
    const engine::GameObject* panel = Panel.Get();
    return panel != nullptr && panel->ActiveInHierarchy();
}

void SettingsPanel::StepVolume(bool music, int by) {
    const int now = music ? Settings::MusicVolume() : Settings::SoundVolume();
    // The sum may leave the range, and SetVolume clamps it: 95 plus 10 is stored as 100.
    SetVolume(music, now + by, true);
}

void SettingsPanel::SetVolume(bool music, int percent, bool store) {
    percent = std::clamp(percent, 0, 100);
    if (store) {
        music ? Settings::SetMusicVolume(percent) : Settings::SetSoundVolume(percent);
    } else {
        // Heard while the finger drags; stored once it lets go, not sixty times a second.
        const auto gain = [](int p) { return static_cast<float>(p * p) / 10000.0f; };
        engine::AudioDevice& audio = engine::Engine::Current().Audio();
        // Both levels are set in one call, effects first, so the one not being dragged is passed
        // back as it is. The dragged one is squared: 50 percent gives 2500 / 10000, a gain of
        // 0.25.
        audio.SetVolumes(music ? audio.EffectsVolume() : gain(percent),
                         music ? gain(percent) : audio.MusicVolume());
    }
    music ? ShowVolume(MusicFill, MusicValue, percent) : ShowVolume(SoundFill, SoundValue, percent);
}

void SettingsPanel::ToggleFullscreen() {
    engine::Renderer& r = engine::Engine::Current().GetRenderer();
    r.ToggleFullscreen();
    // Asks the renderer after the switch, so the label shows the mode really in force.
    Show(FullscreenValue, OnOff(r.Fullscreen()));
}

void SettingsPanel::ToggleVibration() {
    Settings::SetVibration(!Settings::Vibration());
    // Read back from Settings instead of reusing the negated value, so the label shows what is
    // held there; the next two toggles do the same.
    Show(VibrationValue, OnOff(Settings::Vibration()));
}

void SettingsPanel::ToggleReducedMotion() {
    Settings::SetReducedMotion(!Settings::ReducedMotion());
    Show(MotionValue, OnOff(Settings::ReducedMotion()));
}

void SettingsPanel::ToggleColourSafe() {
    Settings::SetColourSafe(!Settings::ColourSafe());
    Show(ColourValue, OnOff(Settings::ColourSafe()));
}

void SettingsPanel::NextLanguage() {
    const auto& all = Settings::Languages();
    const std::string now = Settings::Language();
    std::size_t i = 0;
    // Finds the current language's place in the list. The step after it wraps by remainder: in a
    // list of three, index 2 goes to (2 + 1) % 3, the first entry.
    while (i < all.size() && now != all[i].value) {
        ++i;
    }
    Settings::SetLanguage(all[(i + 1) % all.size()].value);
    // Everything is redrawn because the On and Off texts and the key names may read differently in
    // the new language.
    Refresh();
}

void SettingsPanel::ChooseBinding(BoundAction chosen, bool pad) {
    choosing = true;
    choosingPad = pad;
    // Makes OnUpdate skip one pass; without it, the Enter or pad button that pressed the row could
    // be taken as the new binding.
    fresh = true;
    action = chosen;
    // The sentence is translated with its {0} still in place and the action's name is put in
    // afterwards, so each language can set the name where its grammar wants it.
    Show(ChooseText, engine::Fill(pad ? engine::Tr("Press a controller button for {0}")
                                      : engine::Tr("Press a key for {0}"),
                                  {ActionName(chosen)}));
    if (engine::GameObject* p = ChoosePanel.Get()) {
        p->SetActive(true);
    }
}

void SettingsPanel::CancelChoice() {
    EndChoice();
}

void SettingsPanel::ResetBindings() {
    Settings::ResetBindings();
    Refresh();
    // An empty std::function throws when called, hence the test.
    if (BindingsChanged) {
        BindingsChanged();
    }
}

// Shared by cancelling, closing and a successful binding. It leaves the stored bindings alone.
void SettingsPanel::EndChoice() {
    choosing = false;
    if (engine::GameObject* p = ChoosePanel.Get()) {
        p->SetActive(false);
    }
}

void SettingsPanel::Refresh() {
    ShowVolume(MusicFill, MusicValue, Settings::MusicVolume());
    ShowVolume(SoundFill, SoundValue, Settings::SoundVolume());
    engine::Engine& engine = engine::Engine::Current();
    Show(FullscreenValue, OnOff(engine.GetRenderer().Fullscreen()));
    if (engine::GameObject* row = FullscreenRow.Get()) {
#ifdef __EMSCRIPTEN__
        row->SetActive(false); // the page has its own fullscreen button
#else
        row->SetActive(!engine.Headless());
#endif
    }
    // In the fullscreen row's place: only a phone's browser can buzz.
    if (engine::GameObject* row = VibrationRow.Get()) {
#ifdef __EMSCRIPTEN__
        row->SetActive(true);
#else
        row->SetActive(false);
#endif
    }
    Show(VibrationValue, OnOff(Settings::Vibration()));
    Show(MotionValue, OnOff(Settings::ReducedMotion()));
    Show(ColourValue, OnOff(Settings::ColourSafe()));
    const std::string language = Settings::Language();
    // The stored value is matched against `value`, while the label shows `name`.
    for (const LanguageChoice& c : Settings::Languages()) {
        if (language == c.value) {
            // Only "System" has translations: a language's own name reads the same in every language.
            ShowFitted(LanguageValue, engine::Tr(c.name), ValueFont);
        }
    }
    const KeyBindings b = Settings::Bindings();
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        // Fitted from KeyFont on every refresh, so a short key name regains its full size after a
        // long one.
        ShowFitted(KeyValues[i], Settings::ShownKey(b.keys[i]), KeyFont);
        ShowFitted(PadValues[i], Settings::ShownKey(b.pads[i]), PadFont);
    }
}

void SettingsPanel::OnUpdate() {
    if (!choosing) {
        return;
    }
    if (fresh) {
        fresh = false; // this frame's keys pressed the row's button
        return;
    }
    // Several keys may go down in one frame. They are tried in order, and the first that cancels
    // or binds ends the choice.
    for (const engine::Key key : GetInput().PressedThisFrame()) {
        // Tested before binding, so neither key can be chosen here, and each cancels whichever
        // device is being asked for.
        if (key == engine::Key::Escape || key == engine::Key::PadB) {
            EndChoice();
            return;
        }
        // A key from the other device, or one that Bind refuses, is passed over and the wait goes
        // on. The device test comes first, so Bind isn't called with a keyboard key for a pad
        // slot.
        if (engine::IsPadKey(key) == choosingPad && Settings::Bind(action, key)) {
            // The choice is over before the callback runs, so code called from it sees Choosing()
            // as false.
            EndChoice();
            Refresh();
            if (BindingsChanged) {
                BindingsChanged();
            }
            return;
        }
    }
}

} // namespace game
