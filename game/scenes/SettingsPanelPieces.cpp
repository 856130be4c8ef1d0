// The settings panel, shared by the main menu and the levels' pause panel.

#include "engine/ui/Button.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/menus/VolumeSlider.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

#include <string>
#include <utility>

namespace game {

namespace {
using engine::GameObject;
using engine::Vec2;

// Inside the panel art's inner frame, which runs about 60 reference pixels in from its edge.
constexpr float RowLabelX = -520.0f; // left edge of the left column's labels
constexpr float ValueX = -108.0f;    // centre of the left column's controls
constexpr float ActionX = 58.0f;     // left edge of the right column's labels
constexpr float KeyX = 312.0f;       // centre of the keyboard column
constexpr float PadX = 460.0f;       // centre of the controller column
constexpr float ValueFont = 28.0f;

GameObject& Focusable(GameObject& control) {
    control.AddComponent<engine::Focusable>();
    return control;
}

engine::Label& RowLabel(GameObject& box, const std::string& text, float left, float y, float width,
                        float fontSize = 30.0f) {
    GameObject& o = kit::MakeUi(box, "Label", {0.5f, 0.5f}, {left + width * 0.5f, y}, {width, 50.0f});
    engine::Label& l = kit::AddLabel(o, text, fontSize, kit::Cream);
    l.align = engine::TextAlign::Left;
    return l;
}

// A button whose caption shows a value; its caption keeps one size whatever the value's length.
engine::Label& ValueButton(GameObject& parent, const std::string& name, Vec2 at, Vec2 size,
                           std::function<void()> onClick) {
    GameObject& b = Focusable(kit::MakeButton(parent, name, {0.5f, 0.5f}, at, size, "art/button_blue.svg",
                                              "Off", std::move(onClick)));
    auto* caption = b.FindChild("Caption")->GetComponent<engine::Label>();
    caption->fontSize = ValueFont;
    return *caption;
}

std::function<void()> On(SettingsPanel& panel, void (SettingsPanel::*op)()) {
    return kit::Bind(panel, op);
}

void VolumeRow(GameObject& box, SettingsPanel& panel, bool music, float y) {
    RowLabel(box, music ? "Music" : "Sounds", RowLabelX, y, 250.0f, 28.0f);
    const std::string name = music ? "Music" : "Sound";
    Focusable(kit::MakeButton(box, name + "Down", {0.5f, 0.5f}, {ValueX - 108.0f, y}, {60.0f, 60.0f},
                              "art/button_round.svg", "-",
                              kit::Bind(panel, &SettingsPanel::StepVolume, music, -10)));
    Focusable(kit::MakeButton(box, name + "Up", {0.5f, 0.5f}, {ValueX + 108.0f, y}, {60.0f, 60.0f},
                              "art/button_round.svg", "+",
                              kit::Bind(panel, &SettingsPanel::StepVolume, music, 10)));
    // The bar takes presses and drags; the fill and the percent on it do not.
    GameObject& bar = kit::MakeUi(box, name + "Slider", {0.5f, 0.5f}, {ValueX, y}, {146.0f, 40.0f});
    kit::AddImage(bar, "art/bar_back.svg").preserveAspect = false;
    GameObject& fill = kit::MakeUi(bar, "Fill", {0.5f, 0.5f}, {0.0f, 0.0f}, {146.0f, 40.0f});
    engine::Image& image = kit::AddImage(fill, "art/bar_fill.svg");
    image.preserveAspect = false;
    image.fill = engine::FillMethod::Horizontal;
    fill.GetComponent<engine::UiElement>()->raycastTarget = false;
    auto& slider = bar.AddComponent<VolumeSlider>();
    slider.Music = music;
    slider.Fill = &image;
    GameObject& value = kit::MakeUi(bar, "Value", {0.5f, 0.5f}, {0.0f, 1.0f}, {150.0f, 36.0f});
    (music ? panel.MusicFill : panel.SoundFill) = &image;
    (music ? panel.MusicValue : panel.SoundValue) = &kit::AddLabel(value, "100%", 26.0f);
}

GameObject& SwitchRow(GameObject& box, const std::string& text, const std::string& name, float y,
                      std::function<void()> onClick, engine::Handle<engine::Label>& value) {
    GameObject& row = kit::MakeUi(box, name + "Row", {0.5f, 0.5f}, {0.0f, y}, {1100.0f, 64.0f});
    row.GetComponent<engine::UiElement>()->raycastTarget = false;
    RowLabel(row, text, RowLabelX, 0.0f, 250.0f, 28.0f);
    value = &ValueButton(row, name, {ValueX, 0.0f}, {276.0f, 60.0f}, std::move(onClick));
    return row;
}

void BindingRows(GameObject& box, SettingsPanel& panel) {
    for (const auto& [text, x] : {std::pair{"Keyboard", KeyX}, std::pair{"Controller", PadX}}) {
        GameObject& heading = kit::MakeUi(box, "Heading", {0.5f, 0.5f}, {x, 190.0f}, {146.0f, 40.0f});
        kit::AddLabel(heading, text, 22.0f, kit::Gold);
    }
    const char* names[BoundActionCount] = {"Walk left", "Walk right", "Deposit", "Pause"};
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        const float y = 130.0f - 70.0f * static_cast<float>(i);
        const auto action = static_cast<BoundAction>(i);
        RowLabel(box, names[i], ActionX, y, 170.0f, 28.0f);
        panel.KeyValues[i] = &ValueButton(box, std::string("Key") + names[i], {KeyX, y}, {146.0f, 60.0f},
                                          kit::Bind(panel, &SettingsPanel::ChooseBinding, action, false));
        panel.PadValues[i] = &ValueButton(box, std::string("Pad") + names[i], {PadX, y}, {140.0f, 60.0f},
                                          kit::Bind(panel, &SettingsPanel::ChooseBinding, action, true));
    }
    GameObject& note =
        kit::MakeUi(box, "Always", {0.5f, 0.5f}, {(ActionX + PadX + 70.0f) * 0.5f, -148.0f}, {470.0f, 40.0f});
    kit::AddLabel(note, "The arrows, Enter and Esc always work too", 22.0f, kit::Cream);
    Focusable(kit::MakeButton(box, "ResetKeys", {0.5f, 0.5f}, {(ActionX + PadX + 70.0f) * 0.5f, -212.0f},
                              {300.0f, 64.0f}, "art/button_orange.svg", "Default keys",
                              On(panel, &SettingsPanel::ResetBindings)));
}

void BuildChoosePanel(GameObject& root, SettingsPanel& panel) {
    GameObject& choose = kit::MakeStretched(root, "ChooseKeyPanel");
    choose.GetComponent<engine::UiElement>()->order = 10;
    kit::AddImage(choose, "", kit::Shade);
    GameObject& box = kit::MakeUi(choose, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 280.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& text = kit::MakeUi(box, "Question", {0.5f, 0.5f}, {0.0f, 62.0f}, {700.0f, 50.0f});
    panel.ChooseText = &kit::AddLabel(text, "", 32.0f, kit::Cream);
    GameObject& hint = kit::MakeUi(box, "Hint", {0.5f, 0.5f}, {0.0f, 14.0f}, {700.0f, 40.0f});
    kit::AddLabel(hint, "Esc or B keeps it as it is", 24.0f, kit::Cream);
    // For a finger or the mouse, which have no key to press; Escape and B cancel through the panel.
    kit::MakeButton(box, "CancelChoice", {0.5f, 0.0f}, {0.0f, 70.0f}, {240.0f, 80.0f}, "art/button_red.svg",
                    "Cancel", On(panel, &SettingsPanel::CancelChoice));
    choose.SetActive(false);
    panel.ChoosePanel = &choose;
}
} // namespace

SettingsPanel& BuildSettingsPanel(GameObject& canvas, int order) {
    GameObject& holder = canvas.CreateChild("Settings");
    auto& panel = holder.AddComponent<SettingsPanel>();
    GameObject& root = kit::MakeStretched(canvas, ui::SettingsPanel);
    root.GetComponent<engine::UiElement>()->order = order;
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {1180.0f, 660.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& title = kit::MakeUi(box, "Title", {0.5f, 1.0f}, {0.0f, -52.0f}, {600.0f, 64.0f});
    kit::AddLabel(title, "Settings", 48.0f, kit::Gold);
    GameObject& close =
        Focusable(kit::MakeButton(box, ui::CloseButton, {1.0f, 1.0f}, {-100.0f, -56.0f}, {160.0f, 72.0f},
                                  "art/button_red.svg", "Close", On(panel, &SettingsPanel::Close)));
    close.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});

    VolumeRow(box, panel, true, 160.0f);
    VolumeRow(box, panel, false, 90.0f);
    panel.FullscreenRow = &SwitchRow(box, "Fullscreen", "Fullscreen", 20.0f,
                                     On(panel, &SettingsPanel::ToggleFullscreen), panel.FullscreenValue);
    SwitchRow(box, "Reduced motion", "ReducedMotion", -50.0f, On(panel, &SettingsPanel::ToggleReducedMotion),
              panel.MotionValue);
    SwitchRow(box, "Colour-safe look", "ColourSafe", -120.0f, On(panel, &SettingsPanel::ToggleColourSafe),
              panel.ColourValue);
    SwitchRow(box, "Language", "Language", -190.0f, On(panel, &SettingsPanel::NextLanguage),
              panel.LanguageValue);
    BindingRows(box, panel);
    BuildChoosePanel(root, panel);
    root.SetActive(false);
    panel.Panel = &root;
    return panel;
}

} // namespace game
