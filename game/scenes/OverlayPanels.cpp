/*
 * Builds the two hidden overlays of a menu canvas, a loading box and an information box with an OK
 * button. Each builder makes a holder object for the component and, beside it on the canvas, a
 * dimmed full-size layer holding the box. The layer is switched off at the end and its address
 * stored in the component, which can then show and hide it from a holder that stays active. The
 * loading box also gets an Animator driven by the triggers "Show" and "Hide".
 */
#include "engine/platform/Translation.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

namespace game {

namespace {
using engine::GameObject;
using engine::Vec3;

// Overlays sit above everything else of the scene's interface.
constexpr int OverlayOrder = 100;

// The box pops in on "Show" and shrinks away on "Hide"; both run on real time, so they also play
// while the game is frozen, and the way out ends well inside the overlay's 2-second wait.
void AddPopAnimations(engine::Animator& anim) {
    anim.unscaledTime = true;
    // This state has no keys and no transition below leads to it, so it changes neither scale nor
    // opacity.
    engine::AnimState shown{.name = "Shown", .frames = {}, .frameSeconds = 1.0f, .loop = false, .keys = {}};
    // Grows past full size and settles: 0.7 at the start, 1.06 at 0.16 s, 1.0 at 0.26 s, opaque
    // from the second key on. Positions stay unset, so the keys carry no place of their own for
    // the box.
    engine::AnimState appear{.name = "Appear",
                             .frames = {},
                             .frameSeconds = 1.0f,
                             .loop = false,
                             .keys = {{.time = 0.0f,
                                       .localPosition = std::nullopt,
                                       .localScale = Vec3{0.7f, 0.7f, 1.0f},
                                       .opacity = 0.0f},
                                      {.time = 0.16f,
                                       .localPosition = std::nullopt,
                                       .localScale = Vec3{1.06f, 1.06f, 1.0f},
                                       .opacity = 1.0f},
                                      {.time = 0.26f,
                                       .localPosition = std::nullopt,
                                       .localScale = Vec3{1.0f, 1.0f, 1.0f},
                                       .opacity = 1.0f}}};
    engine::AnimState disappear{.name = "Disappear",
                                .frames = {},
                                .frameSeconds = 1.0f,
                                .loop = false,
                                .keys = {{.time = 0.0f,
                                          .localPosition = std::nullopt,
                                          .localScale = Vec3{1.0f, 1.0f, 1.0f},
                                          .opacity = 1.0f},
                                         {.time = 0.35f,
                                          .localPosition = std::nullopt,
                                          .localScale = Vec3{0.6f, 0.6f, 1.0f},
                                          .opacity = 0.0f}}};
    // The list takes copies of the three states, so later changes must be made in anim.states, not
    // in the locals.
    anim.states = {shown, appear, disappear};
    anim.transitions = {
        {.from = "", .to = "Appear", .conditions = {}, .trigger = "Show", .afterEnd = false},
        {.from = "", .to = "Disappear", .conditions = {}, .trigger = "Hide", .afterEnd = false}};
    // Has to come after the states are assigned, since it rewrites the keys found in anim.states;
    // with reduced motion both fades then hold scale 1.0.
    kit::CalmMotion(anim);
}

GameObject& DimmedLayer(GameObject& canvas, const char* name) {
    GameObject& root = kit::MakeStretched(canvas, name);
    root.GetComponent<engine::UiElement>()->order = OverlayOrder;
    kit::AddImage(root, "", kit::Shade);
    return root;
}

void BuildLoadingOverlay(GameObject& canvas) {
    GameObject& holder = canvas.CreateChild("LoadingPanel");
    auto& loading = holder.AddComponent<LoadingPanel>();
    GameObject& overlay = DimmedLayer(canvas, "LoadingOverlay");
    // The box is a child of the dimmed layer and carries the Animator itself, so the zoom is
    // applied to the box and not to the shade behind it.
    GameObject& box = kit::MakeUi(overlay, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {420.0f, 260.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& spinner = kit::MakeUi(box, "Spinner", {0.5f, 0.5f}, {0.0f, 30.0f}, {110.0f, 110.0f});
    kit::AddImage(spinner, "art/loading_crate.svg");
    // Anchored to the bottom edge: its centre is 52 above it, or 78 below the middle of the
    // 260-high box, which leaves 28 between the text and the spinner.
    GameObject& text = kit::MakeUi(box, "LoadingText", {0.5f, 0.0f}, {0.0f, 52.0f}, {360.0f, 50.0f});
    loading.LoadingText = &kit::AddLabel(text, engine::Tr("Please wait"), 34.0f, kit::Cream);
    auto& anim = box.AddComponent<engine::Animator>();
    AddPopAnimations(anim);
    box.GetComponent<engine::UiElement>()->drawAsOne = true;
    overlay.SetActive(false);
    loading.LoadingPan = &overlay;
    loading.animator = &anim;
}

// Unlike the loading box this one gets no Animator, and its text starts empty. The player leaves
// it through the OK button, which calls Hide.
void BuildInformationOverlay(GameObject& canvas) {
    GameObject& holder = canvas.CreateChild("InformationPanel");
    auto& info = holder.AddComponent<InformationPanel>();
    GameObject& overlay = DimmedLayer(canvas, ui::InformationOverlay);
    GameObject& box = kit::MakeUi(overlay, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 300.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& text = kit::MakeUi(box, "InfoText", {0.5f, 0.5f}, {0.0f, 45.0f}, {560.0f, 90.0f});
    info.InfoText = &kit::AddLabel(text, "", 40.0f, kit::Cream);
    GameObject& ok =
        kit::MakeButton(box, ui::CloseButton, {0.5f, 0.0f}, {0.0f, 72.0f}, {220.0f, 88.0f},
                        "art/button_green.svg", engine::Tr("OK"), kit::Bind(info, &InformationPanel::Hide));
    // Enter and Escape are both tied to the OK button, so the message can be dismissed without a
    // pointer.
    ok.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Enter, engine::Key::Escape});
    overlay.SetActive(false);
    info.InfoPanel = &overlay;
}

} // namespace

// Both layers get the same order, so that number does not rank one above the other.
void BuildOverlays(engine::GameObject& canvas) {
    BuildLoadingOverlay(canvas);
    BuildInformationOverlay(canvas);
}

} // namespace game
