// The settings panel, shared by the main menu and the levels' pause panel: two pages (General and
// Controls) behind two tabs, so that every control can be a finger's size on a phone.

#include "engine/platform/Translation.hpp"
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

// Everything stays inside the panel art's inner frame, about 60 reference pixels in from its edge.
// Controls are 84 reference pixels high: 44 pixels on a 390-pixel-high phone.
constexpr float ControlHeight = 84.0f;
constexpr float LabelFont = 28.0f;
// One fixed size for the value buttons, in place of the size MakeButton fits to the caption they
// are created with.
constexpr float ValueFont = 28.0f;

// Returns the control it was given, so it can be wrapped around a MakeButton call.
GameObject& Focusable(GameObject& control) {
    control.AddComponent<engine::Focusable>();
    return control;
}

// Takes the left edge and converts it to the centre that MakeUi expects: left -520 with width 170
// gives -435. The font size is not measured against the width, so a longer text needs a wider
// label or a smaller size from the caller.
engine::Label& RowLabel(GameObject& parent, const std::string& text, float left, float y, float width,
                        float fontSize = LabelFont) {
    GameObject& o = kit::MakeUi(parent, "Label", {0.5f, 0.5f}, {left + width * 0.5f, y}, {width, 50.0f});
    engine::Label& l = kit::AddLabel(o, text, fontSize, kit::Cream);
    l.align = engine::TextAlign::Left;
    return l;
}

// A button whose caption shows a value (SettingsPanel fits long values to it).
engine::Label& ValueButton(GameObject& parent, const std::string& name, Vec2 at, float width,
                           std::function<void()> onClick) {
    // The caption "Off" is a placeholder, but it must not be empty: MakeButton creates the
    // "Caption" child only for a non-empty text, and the next line uses that child without a
    // check.
    GameObject& b = Focusable(kit::MakeButton(parent, name, {0.5f, 0.5f}, at, {width, ControlHeight},
                                              "art/button_blue.svg", engine::Tr("Off"), std::move(onClick)));
    auto* caption = b.FindChild("Caption")->GetComponent<engine::Label>();
    caption->fontSize = ValueFont;
    // Hands back the label rather than the button, because the label is what the panel needs to
    // change the value shown.
    return *caption;
}

// Shorthand for SettingsPanel methods without arguments; those that take some, such as StepVolume
// and ChooseBinding, go through kit::Bind directly.
std::function<void()> On(SettingsPanel& panel, void (SettingsPanel::*op)()) {
    return kit::Bind(panel, op);
}

// A page has the size and centre of the panel box, so positions on a page and in the box use the
// same coordinates. It also lies over the tabs, which is why it must not take presses itself.
GameObject& Page(GameObject& box, const char* name) {
    GameObject& page = kit::MakeUi(box, name, {0.5f, 0.5f}, {0.0f, 0.0f}, {1180.0f, 660.0f});
    page.GetComponent<engine::UiElement>()->raycastTarget = false;
    return page;
}

// Music or sounds: minus and plus buttons for the keyboard and a controller, and a bar between them
// that a finger or the mouse presses and drags (its whole height takes presses, wider than it looks).
void VolumeRow(GameObject& page, SettingsPanel& panel, bool music, float y) {
    RowLabel(page, music ? engine::Tr("Music") : engine::Tr("Sounds"), -520.0f, y, 170.0f);
    // Object names are built from this fixed English word, not from the translated label, so they
    // are the same in every language.
    const std::string name = music ? "Music" : "Sound";
    Focusable(kit::MakeButton(page, name + "Down", {0.5f, 0.5f}, {-310.0f, y}, {ControlHeight, ControlHeight},
                              "art/button_round.svg", "-",
                              kit::Bind(panel, &SettingsPanel::StepVolume, music, -10)));
    Focusable(kit::MakeButton(page, name + "Up", {0.5f, 0.5f}, {-16.0f, y}, {ControlHeight, ControlHeight},
                              "art/button_round.svg", "+",
                              kit::Bind(panel, &SettingsPanel::StepVolume, music, 10)));
    // Centred midway between the two buttons, at (-310 - 16) / 2 = -163. It spans -261 to -65,
    // which leaves 7 on either side. This element is 84 high and keeps taking presses; the bar,
    // fill and value inside it give theirs up, so that a press on them is left to the slider.
    GameObject& slider =
        kit::MakeUi(page, name + "Slider", {0.5f, 0.5f}, {-163.0f, y}, {196.0f, ControlHeight});
    GameObject& bar = kit::MakeUi(slider, "Bar", {0.5f, 0.5f}, {0.0f, 0.0f}, {196.0f, 48.0f});
    kit::AddImage(bar, "art/bar_back.svg").preserveAspect = false;
    bar.GetComponent<engine::UiElement>()->raycastTarget = false;
    GameObject& fill = kit::MakeUi(bar, "Fill", {0.5f, 0.5f}, {0.0f, 0.0f}, {196.0f, 48.0f});
    engine::Image& image = kit::AddImage(fill, "art/bar_fill.svg");
    image.preserveAspect = false;
    image.fill = engine::FillMethod::Horizontal;
    fill.GetComponent<engine::UiElement>()->raycastTarget = false;
    auto& control = slider.AddComponent<VolumeSlider>();
    control.Music = music;
    // The slider and the panel both point at this one image, so a change made through either shows
    // in the same bar.
    control.Fill = &image;
    GameObject& value = kit::MakeUi(bar, "Value", {0.5f, 0.5f}, {0.0f, 1.0f}, {180.0f, 40.0f});
    (music ? panel.MusicFill : panel.SoundFill) = &image;
    (music ? panel.MusicValue : panel.SoundValue) = &kit::AddLabel(value, "100%", 28.0f);
}

// Puts the label at the left edge of a 490-wide row and the button flush with the right edge.
// Label and button widths together must stay within 490: 170 + 290 leaves a gap of 30, 255 + 230 a
// gap of 5. The row is returned for callers that need to show or hide it as a whole.
GameObject& SwitchRow(GameObject& page, const std::string& text, const std::string& name, Vec2 at,
                      float labelWidth, float buttonWidth, std::function<void()> onClick,
                      engine::Handle<engine::Label>& value) {
    GameObject& row = kit::MakeUi(page, name + "Row", {0.5f, 0.5f}, {at.x, at.y}, {490.0f, ControlHeight});
    row.GetComponent<engine::UiElement>()->raycastTarget = false;
    RowLabel(row, text, -245.0f, 0.0f, labelWidth, 26.0f);
    // Written through the reference into the panel's own handle, so the panel can update the text
    // later. A 290-wide button is centred at 245 - 145 = 100.
    value = &ValueButton(row, name, {245.0f - buttonWidth * 0.5f, 0.0f}, buttonWidth, std::move(onClick));
    return row;
}

// Two columns of rows, the left from -520 to -30 and the right from 40 to 530. Rows are 110 apart,
// so controls 84 high have 26 between them.
void BuildGeneralPage(GameObject& box, SettingsPanel& panel) {
    GameObject& page = Page(box, "GeneralPage");
    VolumeRow(page, panel, true, 35.0f);
    VolumeRow(page, panel, false, -75.0f);
    // This row and the vibration row have the same position, so they must not be shown together.
    // Both are handed to the panel, and neither is hidden here.
    panel.FullscreenRow =
        &SwitchRow(page, engine::Tr("Fullscreen"), "Fullscreen", {-275.0f, -185.0f}, 170.0f, 290.0f,
                   On(panel, &SettingsPanel::ToggleFullscreen), panel.FullscreenValue);
    panel.VibrationRow = &SwitchRow(page, engine::Tr("Vibration"), "Vibration", {-275.0f, -185.0f}, 170.0f,
                                    290.0f, On(panel, &SettingsPanel::ToggleVibration), panel.VibrationValue);
    SwitchRow(page, engine::Tr("Reduced motion"), "ReducedMotion", {285.0f, 35.0f}, 255.0f, 230.0f,
              On(panel, &SettingsPanel::ToggleReducedMotion), panel.MotionValue);
    SwitchRow(page, engine::Tr("Colour-safe look"), "ColourSafe", {285.0f, -75.0f}, 255.0f, 230.0f,
              On(panel, &SettingsPanel::ToggleColourSafe), panel.ColourValue);
    SwitchRow(page, engine::Tr("Language"), "Language", {285.0f, -185.0f}, 255.0f, 230.0f,
              On(panel, &SettingsPanel::NextLanguage), panel.LanguageValue);
    panel.GeneralPage = &page;
}

void BuildControlsPage(GameObject& box, SettingsPanel& panel) {
    GameObject& page = Page(box, "ControlsPage");
    // Centres of the two button columns. Keyboard buttons are 290 wide and run from -65 to 225,
    // controller buttons are 270 wide and run from 250 to 520; the action labels end at -270.
    constexpr float KeyX = 80.0f;
    constexpr float PadX = 385.0f;
    for (const auto& [text, x] :
         {std::pair{engine::TrLater("Keyboard"), KeyX}, std::pair{engine::TrLater("Controller"), PadX}}) {
        GameObject& heading = kit::MakeUi(page, "Heading", {0.5f, 0.5f}, {x, 100.0f}, {260.0f, 36.0f});
        kit::AddLabel(heading, engine::Tr(text), 24.0f, kit::Gold);
    }
    RowLabel(page, engine::Tr("Arrows, Enter, Esc always work"), -520.0f, 100.0f, 430.0f, 24.0f);
    // English in the objects' names, translated where shown.
    const char* names[BoundActionCount] = {engine::TrLater("Walk left"), engine::TrLater("Walk right"),
                                           engine::TrLater("Deposit"), engine::TrLater("Pause")};
    // The index doubles as the BoundAction value and as the slot in KeyValues and PadValues, so
    // the names must follow the order of that enum. A new action needs a name as well: a missing
    // one would be a null pointer, which the string joins below cannot take. Rows go down by 90
    // from 34 to -236, leaving 6 between buttons.
    for (std::size_t i = 0; i < BoundActionCount; ++i) {
        const float y = 34.0f - 90.0f * static_cast<float>(i);
        const auto action = static_cast<BoundAction>(i);
        RowLabel(page, engine::Tr(names[i]), -520.0f, y, 250.0f);
        // The last bound argument tells the two columns apart: false for the keyboard, true for
        // the controller.
        panel.KeyValues[i] = &ValueButton(page, std::string("Key") + names[i], {KeyX, y}, 290.0f,
                                          kit::Bind(panel, &SettingsPanel::ChooseBinding, action, false));
        panel.PadValues[i] = &ValueButton(page, std::string("Pad") + names[i], {PadX, y}, 270.0f,
                                          kit::Bind(panel, &SettingsPanel::ChooseBinding, action, true));
    }
    // Starts hidden while the General page stays active, in step with the tabs, where General has
    // the green art, and with the hidden "Default keys" button.
    page.SetActive(false);
    panel.ControlsPage = &page;
}

// The tabs and the "Default keys" button are children of the box, not of a page, so hiding a page
// leaves them alone. Any switch of page has to deal with that button separately.
void BuildTabs(GameObject& box, SettingsPanel& panel) {
    panel.GeneralTab = &Focusable(kit::MakeButton(
        box, "GeneralTab", {0.5f, 0.5f}, {-390.0f, 170.0f}, {260.0f, ControlHeight}, "art/button_green.svg",
        engine::Tr("General"), On(panel, &SettingsPanel::ShowGeneral)));
    panel.ControlsTab = &Focusable(kit::MakeButton(
        box, "ControlsTab", {0.5f, 0.5f}, {-120.0f, 170.0f}, {260.0f, ControlHeight}, "art/button_blue.svg",
        engine::Tr("Controls"), On(panel, &SettingsPanel::ShowControls)));
    // On the Controls page only: beside the tabs, clear of the rows.
    panel.ResetKeysButton = &Focusable(kit::MakeButton(
        box, "ResetKeys", {0.5f, 0.5f}, {385.0f, 170.0f}, {270.0f, ControlHeight}, "art/button_orange.svg",
        engine::Tr("Default keys"), On(panel, &SettingsPanel::ResetBindings)));
    panel.ResetKeysButton->SetActive(false);
}

// Hangs under the root rather than the box, so its shade covers the whole settings panel, tabs
// included. Order 10 is set on this layer to rank it among the root's children. Its Cancel button
// is not made Focusable, unlike the other buttons of this panel.
void BuildChoosePanel(GameObject& root, SettingsPanel& panel) {
    GameObject& choose = kit::MakeStretched(root, "ChooseKeyPanel");
    choose.GetComponent<engine::UiElement>()->order = 10;
    kit::AddImage(choose, "", kit::Shade);
    // Has the same name as the settings box, so a lookup by that name has to start from the right
    // parent.
    GameObject& box = kit::MakeUi(choose, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 300.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& text = kit::MakeUi(box, "Question", {0.5f, 0.5f}, {0.0f, 70.0f}, {700.0f, 50.0f});
    panel.ChooseText = &kit::AddLabel(text, "", 32.0f, kit::Cream);
    GameObject& hint = kit::MakeUi(box, "Hint", {0.5f, 0.5f}, {0.0f, 22.0f}, {700.0f, 40.0f});
    kit::AddLabel(hint, engine::Tr("Esc or B keeps it as it is"), 24.0f, kit::Cream);
    // For a finger or the mouse, which have no key to press; Escape and B cancel through the panel.
    kit::MakeButton(box, "CancelChoice", {0.5f, 0.0f}, {0.0f, 80.0f}, {240.0f, ControlHeight},
                    "art/button_red.svg", engine::Tr("Cancel"), On(panel, &SettingsPanel::CancelChoice));
    choose.SetActive(false);
    panel.ChoosePanel = &choose;
}
} // namespace

// The SettingsPanel component sits on its own holder beside the visual root, so it stays on an
// active object while the root is hidden. It must be created before the pieces, because their
// click handlers are bound to it and they store their labels and rows in it.
SettingsPanel& BuildSettingsPanel(GameObject& canvas, int order) {
    GameObject& holder = canvas.CreateChild("Settings");
    auto& panel = holder.AddComponent<SettingsPanel>();
    GameObject& root = kit::MakeStretched(canvas, ui::SettingsPanel);
    root.GetComponent<engine::UiElement>()->order = order;
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {1180.0f, 660.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& title = kit::MakeUi(box, "Title", {0.5f, 1.0f}, {0.0f, -56.0f}, {600.0f, 64.0f});
    kit::AddLabel(title, engine::Tr("Settings"), 48.0f, kit::Gold);
    GameObject& close = Focusable(kit::MakeButton(box, ui::CloseButton, {1.0f, 1.0f}, {-110.0f, -60.0f},
                                                  {180.0f, ControlHeight}, "art/button_red.svg",
                                                  engine::Tr("Close"), On(panel, &SettingsPanel::Close)));
    close.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});

    // The tabs come first and the pages are laid over them, which works because a page lets
    // presses through. The key choice goes to the root instead of the box.
    BuildTabs(box, panel);
    BuildGeneralPage(box, panel);
    BuildControlsPage(box, panel);
    BuildChoosePanel(root, panel);
    // Switching off the root hides everything below it. The states set on the pages and on the key
    // choice remain, so activating the root brings up the General page with no question open.
    root.SetActive(false);
    panel.Panel = &root;
    return panel;
}

} // namespace game
