/*
 * Builds the main menu scene in code and works out how large its background art is needed at
 * startup. BuildMainMenuScene makes the camera, sky and canvas, adds the MainMenu and
 * MainMenuAnimations components, and passes them to small builders that create controls and store
 * handles to them there. Order matters: panels come before the buttons that open them, because
 * BuildButtons reads the panel handles and copies the card lists, and the keyboard focus comes
 * last because it looks up finished controls by name. The panels' closures hold handles, so a
 * press does nothing to an object that is gone.
 */
#include "engine/core/Engine.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/CharacterDetails.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MainMenuAnimations.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/menus/MenuDrift.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/objects/ViewFraming.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>

namespace game {

namespace {
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// Above the menu's own controls; the unlock question above the character panel; the overlays (100) above all.
constexpr int PanelOrder = 50;
constexpr int QuestionOrder = 60;
constexpr int SettingsOrder = 70;
constexpr int FocusRingOrder = std::numeric_limits<int>::max(); // over every layer

/// Level cards stand side by side this far apart, centre to centre.
constexpr float LevelCardSpacing = 270.0f;

// Menu handlers find their component when pressed: the objects live as long as the scene.
std::function<void()> OnMenu(void (MainMenu::*handler)()) {
    // Only the member pointer is captured, not a menu object, so the same closure works with
    // whichever instance exists at the press and does nothing when there is none.
    return [handler] {
        if (MainMenu* menu = MainMenu::Instance()) {
            (menu->*handler)();
        }
    };
}

// Keeps a picture from taking the pointer, so a press on an icon reaches the button under it. The
// object must already have a UiElement, since the result of the lookup is used unchecked.
void Decoration(GameObject& o) {
    o.GetComponent<engine::UiElement>()->raycastTarget = false;
}

GameObject& Picture(GameObject& parent, const std::string& name, const std::string& art, Vec2 anchor,
                    Vec2 offset, Vec2 size) {
    // MakeUi has to come first: it gives the object the UiElement that Decoration changes.
    GameObject& o = kit::MakeUi(parent, name, anchor, offset, size);
    kit::AddImage(o, art);
    Decoration(o);
    return o;
}

// The offset counts from the anchor point of the parent, so with the default anchor a zero offset
// puts the text in the parent's centre. The returned reference is what builders store when the
// text is filled in later.
engine::Label& Text(GameObject& parent, const std::string& name, const std::string& text, Vec2 offset,
                    Vec2 size, float fontSize, engine::Color color, Vec2 anchor = {0.5f, 0.5f}) {
    return kit::AddLabel(kit::MakeUi(parent, name, anchor, offset, size), text, fontSize, color);
}

// Returns the control it was given, so the call can be wrapped directly around a MakeButton call.
GameObject& Focusable(GameObject& control) {
    control.AddComponent<engine::Focusable>();
    return control;
}

// The panels pop in on their opening trigger and shrink away on their closing one, on real time.
engine::Animator& AddPanelAnimations(GameObject& box, const std::string& panel) {
    auto& anim = box.AddComponent<engine::Animator>();
    anim.unscaledTime = true;
    // Scales width and height alike and leaves depth at 1.
    const auto scale = [](float s) { return Vec3{s, s, 1.0f}; };
    // Idle has no frames and no keys, so it moves nothing.
    engine::AnimState idle{.name = "Idle", .frames = {}, .frameSeconds = 1.0f, .loop = false, .keys = {}};
    // Grows from 0.6 to 1.04 in 0.18 seconds, then settles to exactly 1.0 at 0.28 seconds. The
    // last key has to be 1.0, or the open panel would stay slightly too large or too small.
    engine::AnimState appear{
        .name = "Appear",
        .frames = {},
        .frameSeconds = 1.0f,
        .loop = false,
        .keys = {
            {.time = 0.0f, .localPosition = std::nullopt, .localScale = scale(0.6f), .opacity = std::nullopt},
            {.time = 0.18f,
             .localPosition = std::nullopt,
             .localScale = scale(1.04f),
             .opacity = std::nullopt},
            {.time = 0.28f,
             .localPosition = std::nullopt,
             .localScale = scale(1.0f),
             .opacity = std::nullopt}}};
    // Shrinks the box from full size to nothing in a quarter of a second. These keys scale the
    // object that holds the animator and do not switch the panel's root off.
    engine::AnimState disappear{
        .name = "Disappear",
        .frames = {},
        .frameSeconds = 1.0f,
        .loop = false,
        .keys = {
            {.time = 0.0f, .localPosition = std::nullopt, .localScale = scale(1.0f), .opacity = std::nullopt},
            {.time = 0.25f,
             .localPosition = std::nullopt,
             .localScale = scale(0.0f),
             .opacity = std::nullopt}}};
    anim.states = {idle, appear, disappear};
    // The trigger names are built from the panel's name: "SelectLevel" gives "sSelectLevel" to
    // open and "hSelectLevel" to close. The same strings are spelled out where the buttons are
    // wired, so a renamed panel needs both places changed.
    anim.transitions = {
        {.from = "", .to = "Appear", .conditions = {}, .trigger = "s" + panel, .afterEnd = false},
        {.from = "", .to = "Disappear", .conditions = {}, .trigger = "h" + panel, .afterEnd = false}};
    // Runs after the states and transitions are filled in, so that it has the complete animator to
    // work on.
    kit::CalmMotion(anim);
    return anim;
}

// Makes a closure that optionally switches a panel on and then sets an animation trigger. Without
// an `open` handle only the trigger is set, which is how Close uses it. Each handle is checked on
// its own at the press, so one missing object does not stop the other step.
std::function<void()> Trigger(engine::Handle<MainMenuAnimations> anims, std::string name,
                              engine::Handle<GameObject> open = {}) {
    return [anims, name, open] {
        // The panel roots are built inactive, so the root is switched on before its opening
        // animation is asked for.
        if (GameObject* panel = open.Get()) {
            panel->SetActive(true);
        }
        if (MainMenuAnimations* a = anims.Get()) {
            a->SetTrigger(name);
        }
    };
}

// The cards of the two panels, so that a panel can open with the keyboard focus on the chosen one.
struct PanelCards {
    std::vector<engine::Handle<GameObject>> levels;     ///< element i is level i's card
    std::vector<engine::Handle<GameObject>> characters; ///< element i is character i's card
};

// The keyboard focus prefers `control` from now on: it goes there whenever it has to move and can
// reach it. Null prefers the Play button again.
void Prefer(const engine::Handle<GameObject>& canvas, GameObject* control) {
    // Both the canvas and its KeyFocus may be absent. The focus component is added at the very end
    // of the build, and until then a call here changes nothing.
    GameObject* c = canvas.Get();
    engine::KeyFocus* focus = c != nullptr ? c->GetComponent<engine::KeyFocus>() : nullptr;
    if (focus == nullptr) {
        return;
    }
    // The Play button is looked up by name among the canvas's children on each call, so nothing
    // has to keep a handle to it.
    focus->preferred = control != nullptr ? control : c->FindChild("PlayButton");
}

// Opens a panel with the focus on its chosen card: while the panel is up, the Play button that the
// focus prefers otherwise lies under it, and the first control in reading order is the Close button.
std::function<void()> OpenOnChoice(engine::Handle<MainMenuAnimations> anims, std::string trigger,
                                   engine::Handle<GameObject> panel, engine::Handle<GameObject> canvas,
                                   std::vector<engine::Handle<GameObject>> cards,
                                   std::function<int32_t()> chosen) {
    // The opening closure is made once here, while the choice is asked for at each press. That way
    // the focus follows a level or character chosen since the menu was built.
    const std::function<void()> open = Trigger(std::move(anims), std::move(trigger), std::move(panel));
    // The card list is moved into the closure, so it does not depend on the builder's local
    // PanelCards, which is gone once the scene is built.
    return [open, canvas, cards = std::move(cards), chosen = std::move(chosen)] {
        const int32_t i = chosen();
        // An index outside the list falls back to the Play button. With four cards, 2 gives the
        // third card, while -1 or 4 gives null, and Prefer turns null into Play.
        Prefer(canvas, i >= 0 && static_cast<size_t>(i) < cards.size() ? cards[static_cast<size_t>(i)].Get()
                                                                       : nullptr);
        // The panel opens after the preference is set, so the focus already knows its card when
        // the panel comes up.
        open();
    };
}

// Closes a panel; the focus goes back to the button that opened it and prefers Play again.
std::function<void()> Close(engine::Handle<MainMenuAnimations> anims, std::string trigger,
                            engine::Handle<GameObject> canvas) {
    // No panel handle is passed on, so closing only sets the trigger. Switching the root off here
    // would cut the shrinking animation short.
    const std::function<void()> close = Trigger(std::move(anims), std::move(trigger));
    return [close, canvas] {
        Prefer(canvas, nullptr);
        close();
    };
}

// A dimmed full-screen panel with a box in the middle, a title and a close button (Escape).
GameObject& PanelBox(GameObject& root, const std::string& title, Vec2 size, std::function<void()> close) {
    // The shade goes on the root and the rest on the box, and the box is what is returned. Callers
    // animate the box alone, so the dimming keeps covering the screen while the box zooms.
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, -10.0f}, size);
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    box.GetComponent<engine::UiElement>()->drawAsOne = true; // it zooms in and out
    // The title is 200 units narrower than the box: in the 1220 wide character panel it gets 1020.
    Text(box, "Title", title, {0.0f, -48.0f}, {size.x - 200.0f, 60.0f}, 46.0f, kit::Gold, {0.5f, 1.0f});
    GameObject& closeButton =
        kit::MakeButton(box, ui::CloseButton, {1.0f, 1.0f}, {-60.0f, -54.0f}, {172.0f, 86.0f},
                        "art/button_red.svg", engine::Tr("Close"), std::move(close));
    closeButton.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});
    Focusable(closeButton);
    return box;
}

// Builds one card for each entry of Levels(), side by side in a box that widens with their number.
// It must run before BuildButtons, which takes the panel's handle from `anims` and the card
// handles from `cards`.
void BuildLevelPanel(GameObject& canvas, MainMenu& menu, MainMenuAnimations& anims, PanelCards& cards) {
    GameObject& root = kit::MakeStretched(canvas, "SelectLevelPanel");
    root.GetComponent<engine::UiElement>()->order = PanelOrder;
    const engine::Handle<MainMenuAnimations> a(&anims);
    const engine::Handle<GameObject> c(&canvas);
    // One closing closure serves the Close button and, by copy, every level card.
    const std::function<void()> close = Close(a, "hSelectLevel", c);
    const std::span<const LevelDefinition> levels = Levels();
    // Kept as a float because both the box's width and the cards' places are computed from it.
    // Four levels give a box of 270 * 4 + 20 = 1100 units.
    const float count = static_cast<float>(levels.size());
    GameObject& box =
        PanelBox(root, engine::Tr("Choose a level"), {LevelCardSpacing * count + 20.0f, 460.0f}, close);
    for (int level = 0; level < static_cast<int>(levels.size()); ++level) {
        const LevelDefinition& shown = levels[static_cast<std::size_t>(level)];
        // Centres the row on the box for any number of cards. With four levels the offsets are
        // -1.5, -0.5, 0.5 and 1.5 spacings, so x is -405, -135, 135 and 405. The outer cards then
        // end at 525, inside the box's half width of 550.
        const float x = LevelCardSpacing * (static_cast<float>(level) - 0.5f * (count - 1.0f));
        // The object's name uses the untranslated display name, so it stays the same in every
        // language; the visible label further down is translated. A press chooses the level and
        // closes the panel, and the panel closes even when there is no menu to tell.
        GameObject& card = kit::MakeButton(box, std::string("Level") + shown.displayName, {0.5f, 0.5f},
                                           {x, -40.0f}, {240.0f, 250.0f}, "art/card.svg", "", [close, level] {
                                               if (MainMenu* m = MainMenu::Instance()) {
                                                   m->SelectLevel(level);
                                               }
                                               close();
                                           });
        Focusable(card);
        // Exactly one handle is added on each pass, which keeps the list's index equal to the
        // level number that OpenOnChoice looks up.
        cards.levels.emplace_back(&card);
        GameObject& picture =
            Picture(card, "Picture", shown.art.background, {0.5f, 1.0f}, {0.0f, -78.0f}, {212.0f, 120.0f});
        // Lets the background fill the whole 212 x 120 frame instead of keeping its own shape.
        picture.GetComponent<engine::Image>()->preserveAspect = false;
        Text(card, "Name", engine::Tr(shown.displayName), {0.0f, 62.0f}, {220.0f, 50.0f}, 40.0f, kit::White,
             {0.5f, 0.0f});
        GameObject& marker = Picture(card, "Selected", "art/select_marker.svg", {1.0f, 1.0f},
                                     {-14.0f, -14.0f}, {64.0f, 64.0f});
        // The markers are added in level order, so element i belongs to level i. This builder does
        // not decide which of them shows.
        menu.SelectedLevelImage.emplace_back(&marker);
    }
    // The animator sits on the box and not on the root, so that only the box is scaled.
    anims.animators.emplace_back(&AddPanelAnimations(box, "SelectLevel"));
    anims.SelectLevelPanel = &root;
    menu.PanelsToPrepare.emplace_back(&root);
    // Switched off last, once its contents are complete; the Level button's closure switches it on
    // again.
    root.SetActive(false);
}

// Adds an icon and a horizontal gauge to a card, both centred at height y above the card's bottom
// edge. The fill image is handed out through `fillOut`, and the return value is the gauge's
// background. The icon spans -113 to -79 and the gauge -70 to 106, which leaves 9 units between
// them.
GameObject& Bar(GameObject& card, const std::string& name, const std::string& icon, float y,
                engine::Handle<engine::Image>& fillOut) {
    Picture(card, name + "Icon", icon, {0.5f, 0.0f}, {-96.0f, y}, {34.0f, 34.0f});
    GameObject& back = kit::MakeUi(card, name + "Bar", {0.5f, 0.0f}, {18.0f, y}, {176.0f, 24.0f});
    kit::AddImage(back, "art/bar_back.svg").preserveAspect = false;
    Decoration(back);
    // The fill has the same size and centre as its background, so a fill amount of 1 covers the
    // gauge exactly.
    GameObject& fill = kit::MakeUi(back, "Fill", {0.5f, 0.5f}, {0.0f, 0.0f}, {176.0f, 24.0f});
    engine::Image& image = kit::AddImage(fill, "art/bar_fill.svg");
    image.preserveAspect = false;
    image.fill = engine::FillMethod::Horizontal;
    // Starts empty; the real amount is set later through the handle given out below.
    image.fillAmount = 0.0f;
    Decoration(fill);
    fillOut = &image;
    return back;
}

// Builds the roster as two rows of four cards, each with its own CharacterDetails that holds
// handles to the card's changing parts. Like the level panel, it has to be finished before
// BuildButtons copies its handles.
void BuildCharacterPanel(GameObject& canvas, MainMenu& menu, MainMenuAnimations& anims, PanelCards& cards) {
    GameObject& root = kit::MakeStretched(canvas, ui::SelectCharacterPanel);
    root.GetComponent<engine::UiElement>()->order = PanelOrder;
    const engine::Handle<MainMenuAnimations> a(&anims);
    GameObject& box = PanelBox(root, engine::Tr("Choose a character"), {1220.0f, 660.0f},
                               Close(a, "hSelectCharacter", engine::Handle<GameObject>(&canvas)));
    const std::vector<RosterCard> roster = RosterCards();
    for (size_t i = 0; i < roster.size(); ++i) {
        const RosterCard& info = roster[i];
        // The column is the remainder by 4, giving x = -450, -150, 150 or 450. Card 5 has column 1
        // and the lower row, so it sits at (-150, -180).
        const float x = -450.0f + 300.0f * static_cast<float>(i % 4);
        // There are only two rows, so the grid holds eight cards. A ninth, with index 8, would
        // land on the place of card 4; a longer roster needs a new layout here.
        const float y = i < 4 ? 95.0f : -180.0f;
        // Made without a press handler, because the handler needs the CharacterDetails component
        // that is added to this very card below.
        GameObject& card = kit::MakeButton(box, std::string(ui::CharacterCard) + info.name, {0.5f, 0.5f},
                                           {x, y}, {270.0f, 260.0f}, "art/card.svg", "", {});
        Focusable(card);
        cards.characters.emplace_back(&card);
        auto& details = card.AddComponent<CharacterDetails>();
        // The number equals the card's index in `cards.characters`, which is also how the chosen
        // character is looked up when the panel opens.
        details.CharacterNumber = static_cast<int32_t>(i);
        details.Price = info.price;
        card.GetComponent<engine::Button>()->OnClick(
            kit::Bind(details, &CharacterDetails::SelectThisCharacter));
        // The art file is found by the roster's art name, so each entry needs a matching idle
        // picture.
        Picture(card, "Picture", std::string("art/char_") + info.art + "_idle.svg", {0.5f, 1.0f},
                {0.0f, -70.0f}, {92.0f, 120.0f});
        // The handle is to the visible name label, whose text starts as the translated roster
        // name.
        details.CharacterName = &Text(card, ui::CardName, engine::Tr(info.name), {0.0f, 100.0f},
                                      {240.0f, 44.0f}, 36.0f, kit::White, {0.5f, 0.0f});
        // The two gauges are 34 units apart and 24 high, which leaves 10 units between them.
        Bar(card, "Speed", "art/speed_icon.svg", 58.0f, details.SpeedFillImage);
        Bar(card, "Capacity", "art/crate_icon.svg", 24.0f, details.LifeCapacityFillImage);
        GameObject& marker = Picture(card, "Selected", "art/select_marker.svg", {1.0f, 1.0f},
                                     {-16.0f, -16.0f}, {64.0f, 64.0f});
        // Added in roster order, one for each card, so the index is the character number here too.
        menu.SelectedCharacterImage.emplace_back(&marker);
        // The lock depends on the position in the roster and not on the price. The first two cards
        // get no lock, and their details.Locked is left unset, so code that reads it has to allow
        // for an empty handle.
        if (i >= 2) {
            // While locked: the picture is dimmed under a padlock and the price, and the stat bars stay
            // in view, so characters can be compared before one is bought.
            GameObject& locked =
                kit::MakeUi(card, ui::CardLock, {0.5f, 1.0f}, {0.0f, -72.0f}, {250.0f, 128.0f});
            // The cover reaches from 8 to 136 units below the card's top, over the picture at 10
            // to 130. The name starts at 138 and the gauges lie lower still, so they stay
            // uncovered.
            kit::AddImage(locked, "", {0.08f, 0.06f, 0.2f, 0.55f});
            Decoration(locked);
            Picture(locked, "Lock", "art/lock.svg", {0.5f, 1.0f}, {0.0f, -42.0f}, {54.0f, 64.0f});
            GameObject& price = kit::MakeUi(locked, "Price", {0.5f, 0.0f}, {0.0f, 28.0f}, {190.0f, 48.0f});
            kit::AddImage(price, "art/bar_back.svg").preserveAspect = false;
            Decoration(price);
            Picture(price, "Coin", "art/coin.svg", {0.0f, 0.5f}, {26.0f, 0.0f}, {38.0f, 38.0f});
            // Shows the same price that details.Price holds, formatted by the locale. The shift of
            // 16 makes the text start at 46 from the left edge, just past the coin, which ends at
            // 45.
            Text(price, ui::CardPrice, engine::Locale::FormatN0(info.price), {16.0f, 2.0f}, {130.0f, 40.0f},
                 32.0f, kit::Gold);
            // The handle covers the padlock, the dimming and the price together, since all of them
            // are children of this one object.
            details.Locked = &locked;
        }
    }
    anims.animators.emplace_back(&AddPanelAnimations(box, "SelectCharacter"));
    anims.SelectCharacterPanel = &root;
    menu.PanelsToPrepare.emplace_back(&root);
    root.SetActive(false);
}

// Builds the question asked before something is unlocked. It is put together without PanelBox, as
// it has two answers instead of a Close button, and it gets no animator, so it appears and goes at
// once.
void BuildUnlockPanel(GameObject& canvas, MainMenu& menu) {
    GameObject& root = kit::MakeStretched(canvas, "UnlockPanel");
    root.GetComponent<engine::UiElement>()->order = QuestionOrder;
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {940.0f, 320.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    // Left empty here; the menu gets the handle so that it can write the question.
    menu.UnlockPanelText = &Text(box, "Question", "", {0.0f, 50.0f}, {860.0f, 80.0f}, 36.0f, kit::Cream);
    GameObject& confirm =
        kit::MakeButton(box, ui::ConfirmButton, {0.5f, 0.0f}, {-160.0f, 78.0f}, {260.0f, 92.0f},
                        "art/button_green.svg", engine::Tr("Unlock"), OnMenu(&MainMenu::UnlockItem));
    Focusable(confirm);
    GameObject& cancel =
        kit::MakeButton(box, "CancelButton", {0.5f, 0.0f}, {160.0f, 78.0f}, {260.0f, 92.0f},
                        "art/button_red.svg", engine::Tr("Cancel"), OnMenu(&MainMenu::CancelUnlock));
    // Escape is bound to Cancel, so the key declines and does not unlock.
    cancel.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});
    Focusable(cancel);
    // Called once both buttons are in the box, so that both captions are there to be matched.
    kit::ShareCaptionSize(box);
    menu.UnlockPanel = &root;
    root.SetActive(false);
}

// Builds the title banner and the gold display. The gold label starts blank and is handed to the
// menu, which owns the number shown.
void BuildHeader(GameObject& canvas, MainMenu& menu) {
    GameObject& banner = kit::MakeUi(canvas, "TitleBanner", {0.5f, 1.0f}, {0.0f, -96.0f}, {600.0f, 147.0f});
    kit::AddImage(banner, "art/title_banner.svg").preserveAspect = false;
    Decoration(banner);
    // The title is the game's name and does not go through Tr, so it reads the same in every
    // language.
    Text(banner, "Title", "CRATEFALL", {0.0f, 6.0f}, {560.0f, 100.0f}, 78.0f, kit::Gold);

    GameObject& gold = kit::MakeUi(canvas, "GoldBalance", {0.0f, 1.0f}, {165.0f, -62.0f}, {270.0f, 78.0f});
    kit::AddImage(gold, "art/bar_back.svg").preserveAspect = false;
    Decoration(gold);
    Picture(gold, "Coin", "art/coin.svg", {0.0f, 0.5f}, {36.0f, 2.0f}, {64.0f, 64.0f});
    menu.GoldText = &Text(gold, ui::GoldText, "", {24.0f, 2.0f}, {190.0f, 60.0f}, 46.0f, kit::Gold);
}

// Lays out the mission card. Its heading is fixed and translated, while description and reward
// stay blank until the menu writes them through the stored handles.
void BuildMission(GameObject& canvas, MainMenu& menu) {
    GameObject& card = kit::MakeUi(canvas, "Mission", {0.5f, 0.5f}, {0.0f, 40.0f}, {720.0f, 190.0f});
    kit::AddImage(card, "art/panel.svg").preserveAspect = false;
    Decoration(card);
    Text(card, "Heading", engine::Tr("Mission"), {0.0f, -34.0f}, {400.0f, 44.0f}, 36.0f, kit::Gold,
         {0.5f, 1.0f});
    menu.MissionDescriptionText =
        &Text(card, ui::MissionDescription, "", {0.0f, 0.0f}, {660.0f, 48.0f}, 33.0f, kit::Cream);
    menu.MissionRewardText =
        &Text(card, "Reward", "", {0.0f, 38.0f}, {400.0f, 44.0f}, 33.0f, kit::Gold, {0.5f, 0.0f});
}

void BuildButtons(GameObject& canvas, MainMenu& menu, MainMenuAnimations& anims, MainMenuSignIn& piece,
                  const PanelCards& cards) {
    // Needs both choice panels built already: their roots are read from `anims` and the card lists
    // are copied from `cards` into the press handlers. With this order reversed, the handlers
    // would keep empty handles and lists and open nothing.
    const engine::Handle<MainMenuAnimations> a(&anims);
    const engine::Handle<GameObject> c(&canvas);
    // Play: the chosen level's name under its caption.
    GameObject& play = kit::MakeButton(canvas, ui::PlayButton, {0.5f, 0.0f}, {0.0f, 118.0f}, {360.0f, 150.0f},
                                       "art/button_green.svg", engine::Tr("PLAY"),
                                       OnMenu(&MainMenu::PlayGame), "art/icon_play.svg");
    Focusable(play);
    if (GameObject* caption = play.FindChild("Caption")) {
        // Only the height changes: the caption keeps the x it was given beside the icon and moves
        // up 16 units to make room for the level's name.
        Vec3 p = caption->GetTransform().LocalPosition();
        caption->GetTransform().SetLocalPosition({p.x, p.y + 16.0f, 0.0f});
    }
    // The first of two entries in PlayButtonText; the second is the label on the Level button, so
    // the chosen level's name has a place on both.
    menu.PlayButtonText.emplace_back(
        &Text(play, "LevelName", "", {30.0f, 34.0f}, {220.0f, 36.0f}, 32.0f, kit::Cream, {0.5f, 0.0f}));

    GameObject& level = kit::MakeButton(canvas, "LevelButton", {0.5f, 0.0f}, {-375.0f, 112.0f},
                                        {300.0f, 124.0f}, "art/button_orange.svg", engine::Tr("Level"), {});
    level.GetComponent<engine::Button>()->OnClick(
        OpenOnChoice(a, "sSelectLevel", anims.SelectLevelPanel, c, cards.levels, [] {
            // The chosen level is read from GameManager at the press. Without a manager the result
            // is -1, which leaves the focus preferring Play.
            const GameManager* gm = GameManager::Instance();
            return gm != nullptr ? gm->currentLevel : -1;
        }));
    Focusable(level);
    if (GameObject* caption = level.FindChild("Caption")) {
        // This button has no icon, so the caption is placed outright in the middle, 22 units up,
        // and made smaller to leave room for the level's name.
        caption->GetTransform().SetLocalPosition({0.0f, 22.0f, 0.0f});
        caption->GetComponent<engine::Label>()->fontSize = 44.0f;
    }
    menu.PlayButtonText.emplace_back(
        &Text(level, "LevelName", "", {0.0f, 30.0f}, {240.0f, 36.0f}, 32.0f, kit::Cream, {0.5f, 0.0f}));

    GameObject& characters =
        kit::MakeButton(canvas, ui::CharacterButton, {0.5f, 0.0f}, {375.0f, 112.0f}, {300.0f, 124.0f},
                        "art/button_orange.svg", engine::Tr("Characters"), {});
    characters.GetComponent<engine::Button>()->OnClick(
        OpenOnChoice(a, "sSelectCharacter", anims.SelectCharacterPanel, c, cards.characters, [] {
            // The character comes from the menu itself, not from GameManager as the level does; -1
            // again means that there is no card to prefer.
            const MainMenu* m = MainMenu::Instance();
            return m != nullptr ? m->currentCharacter : -1;
        }));
    Focusable(characters);

    // The chosen level's best run, played back; MainMenu shows it only when one is kept.
    GameObject& watch = kit::MakeButton(canvas, ui::WatchBestButton, {0.5f, 0.0f}, {0.0f, 243.0f},
                                        {300.0f, 84.0f}, "art/button_blue.svg", engine::Tr("WATCH BEST"),
                                        OnMenu(&MainMenu::WatchBest), "art/icon_video.svg");
    Focusable(watch);
    menu.WatchBestButton = &watch;

    // One of three buttons in the left column, with Settings at 322 and the daily run at 430. They
    // span 187 to 273, 280 to 364 and 382 to 478, so a taller button or a moved one can soon
    // overlap its neighbour.
    GameObject& tutorial =
        kit::MakeButton(canvas, "TutorialButton", {0.0f, 0.0f}, {150.0f, 230.0f}, {250.0f, 86.0f},
                        "art/button_blue.svg", engine::Tr("How to play"), OnMenu(&MainMenu::Tutorial));
    Focusable(tutorial);

    // Today's daily challenge, with what it pays or that it was played.
    GameObject& daily =
        kit::MakeButton(canvas, "DailyButton", {0.0f, 0.0f}, {150.0f, 430.0f}, {250.0f, 96.0f},
                        "art/button_green.svg", engine::Tr("Daily run"), OnMenu(&MainMenu::PlayDaily));
    Focusable(daily);
    if (GameObject* caption = daily.FindChild("Caption")) {
        caption->GetTransform().SetLocalPosition({0.0f, 14.0f, 0.0f});
        caption->GetComponent<engine::Label>()->fontSize = 36.0f;
    }
    // The line under the caption starts blank and is filled by the menu.
    menu.DailyText =
        &Text(daily, "DailyReward", "", {0.0f, 26.0f}, {200.0f, 30.0f}, 26.0f, kit::Cream, {0.5f, 0.0f});

    // Games service.
    GameObject& signIn = kit::MakeButton(canvas, ui::SignInButton, {1.0f, 0.5f}, {-150.0f, 110.0f},
                                         {250.0f, 86.0f}, "art/button_blue.svg", engine::Tr("Sign In"), {});
    // Has the same place and size as the Sign In button, so the two would cover each other if both
    // showed. MainMenuSignIn receives both handles and can switch between them.
    GameObject& signOut = kit::MakeButton(canvas, ui::SignOutButton, {1.0f, 0.5f}, {-150.0f, 110.0f},
                                          {250.0f, 86.0f}, "art/button_blue.svg", engine::Tr("Sign Out"), {});
    GameObject& achievements =
        kit::MakeButton(canvas, "AchievementsButton", {1.0f, 0.5f}, {-150.0f, 20.0f}, {250.0f, 86.0f},
                        "art/button_blue.svg", engine::Tr("Achievements"), {});
    GameObject& leaderboard =
        kit::MakeButton(canvas, "LeaderboardButton", {1.0f, 0.5f}, {-150.0f, -70.0f}, {250.0f, 86.0f},
                        "art/button_blue.svg", engine::Tr("Leaderboard"), {});
    // These four buttons were made with empty handlers, and this call gives them their actions. It
    // needs the MainMenuSignIn component, which is why that is built before the buttons.
    WireSignInButtons(piece, signIn, signOut, achievements, leaderboard);
    for (GameObject* b : {&signIn, &signOut, &achievements, &leaderboard}) {
        Focusable(*b);
    }
}

// Settings on the left, under the gold; on the desktop a Quit button in the top right corner, which
// Escape presses too: it asks first, so a stray Escape does not end the game.
void BuildSettingsAndQuit(GameObject& canvas, SettingsPanel& settings) {
    // `settings` is bound directly, so the settings panel must exist before this button is made.
    Focusable(kit::MakeButton(canvas, ui::SettingsButton, {0.0f, 0.0f}, {150.0f, 322.0f}, {250.0f, 84.0f},
                              "art/button_blue.svg", engine::Tr("Settings"),
                              kit::Bind(settings, &SettingsPanel::Open)));
#ifndef __EMSCRIPTEN__
    // Browser builds leave out the question and the button that opens it together, since both are
    // inside this block.
    GameObject& root = kit::MakeStretched(canvas, ui::QuitPanel);
    root.GetComponent<engine::UiElement>()->order = QuestionOrder;
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 300.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    Text(box, "Question", engine::Tr("Quit Cratefall?"), {0.0f, 50.0f}, {620.0f, 80.0f}, 44.0f, kit::Cream);
    // The closures below hold handles instead of references, so they check that the panel and
    // canvas still exist when pressed.
    const engine::Handle<GameObject> panel(&root);
    const engine::Handle<GameObject> c(&canvas);
    GameObject& quit =
        kit::MakeButton(box, "QuitConfirmButton", {0.5f, 0.0f}, {-150.0f, 78.0f}, {250.0f, 92.0f},
                        "art/button_red.svg", engine::Tr("Quit"), [] { engine::Engine::Current().Quit(); });
    Focusable(quit);
    GameObject& stay = kit::MakeButton(box, "StayButton", {0.5f, 0.0f}, {150.0f, 78.0f}, {250.0f, 92.0f},
                                       "art/button_green.svg", engine::Tr("Play on"), [panel, c] {
                                           // Hides the question first, then lets the focus prefer
                                           // Play again instead of a button that is now hidden.
                                           if (GameObject* p = panel.Get()) {
                                               p->SetActive(false);
                                           }
                                           Prefer(c, nullptr);
                                       });
    // Escape is also bound to the opening button, so the key that raised the question also answers
    // it with no.
    stay.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});
    Focusable(stay);
    kit::ShareCaptionSize(box);
    root.SetActive(false);

    // The opening button is made after the panel because its closure needs handles to both the
    // panel and this answer.
    const engine::Handle<GameObject> stayHandle(&stay);
    GameObject& open =
        kit::MakeButton(canvas, ui::QuitButton, {1.0f, 1.0f}, {-100.0f, -58.0f}, {170.0f, 84.0f},
                        "art/button_red.svg", engine::Tr("Quit"), [panel, c, stayHandle] {
                            if (GameObject* p = panel.Get()) {
                                p->SetActive(true);
                            }
                            Prefer(c, stayHandle.Get()); // Enter keeps playing
                        });
    open.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});
    Focusable(open);
#endif
}

void BuildFocus(GameObject& canvas) {
    // From here on Prefer has an effect, as it works through this component.
    auto& focus = canvas.AddComponent<engine::KeyFocus>();
    // The Play button must already be a child of the canvas, so BuildButtons has to run first.
    focus.preferred = canvas.FindChild(ui::PlayButton);
    // The games service's screens open over the menu as layers of the persistent scene, which draws
    // last: the ring is a root there too, above every layer, or it would show under those screens.
    GameObject& ring = engine::Engine::Current().Scenes().Persistent().CreateObject("FocusRing");
    // The size given here is only a starting value; the ring has no control to surround yet.
    ring.AddComponent<engine::UiElement>(engine::Vec2{0.0f, 0.0f}, engine::Vec2{100.0f, 100.0f}).order =
        FocusRingOrder;
    kit::AddImage(ring, "art/focus_ring.svg").preserveAspect = false;
    Decoration(ring);
    // Hidden until the focus has something to mark.
    ring.SetActive(false);
    focus.ring = &ring;
    // The ring is not a child of the canvas, so it would not go away with the menu's objects. The
    // flag makes the focus component answerable for it.
    focus.ownsRing = true;
    // The information overlay's OK button takes the focus while it is up.
    if (GameObject* overlay = canvas.FindChild(ui::InformationOverlay)) {
        // Each step of the search is checked, so a canvas without the overlay, its box or its
        // button is simply left as it is. BuildOverlays must have run for the button to be found.
        if (GameObject* box = overlay->FindChild(ui::PanelBox)) {
            if (GameObject* ok = box->FindChild(ui::CloseButton)) {
                Focusable(*ok);
            }
        }
    }
}

} // namespace

// Gives the pixel size at which the menu background will be drawn in a window of this size, so
// that the art can be prepared before the scene exists. The result has a single entry.
std::vector<engine::ArtAhead> StartupArt(int windowW, int windowH) {
    // As the camera draws the background: covering the window, at the menu camera's pixels per unit.
    engine::Camera shape;
    // This camera is a loose value used for its arithmetic and belongs to no scene. Its half
    // height must equal the one in BuildMainMenuScene, or the art would be prepared at another
    // size than the one drawn.
    shape.halfHeight = layout::CameraHalfHeight;
    const engine::Camera::Viewport view = shape.ViewportFor(windowW, windowH);
    const float ppu = shape.PixelsPerUnit(view);
    // The first argument is the background's world size, the same as that of the sprite in
    // BuildMainMenuScene; the two have to change together.
    const engine::Vec2 size = ViewFraming::CoverSize(
        {layout::ViewHalfWidth * 2.0f, layout::CameraHalfHeight * 2.0f}, shape.ShownHalfSize(view));
    // World units times pixels per unit gives pixels. They are rounded to the nearest whole
    // number, so 1599.6 becomes 1600 where a plain cast would give 1599.
    return {{"art/menu_background.svg", static_cast<int>(std::lround(size.x * ppu)),
             static_cast<int>(std::lround(size.y * ppu))}};
}

// The crates and bombs falling in the menu's sky: drawn in the background picture's own coordinates
// (1600 x 900 over the whole view), each placed where the picture has room for it, drifting a while.
void BuildFallingScenery(engine::Scene& scene) {
    struct Piece {
        const char* name;
        const char* art;
        float x, y, w, h; // centre and size in the picture's coordinates
        // Used twice below, as the starting phase and to vary the period, so pieces with different
        // phases also drift at different speeds.
        float phase;
    };
    constexpr Piece Pieces[] = {
        {"FallingBombLeft", "art/menu_bomb_a.svg", 305.0f, 182.5f, 140.0f, 185.0f, 0.0f},
        {"FallingBombRight", "art/menu_bomb_b.svg", 1392.5f, 422.5f, 135.0f, 185.0f, 0.55f},
        {"FallingCrateRight", "art/menu_crate_a.svg", 1110.0f, 434.5f, 130.0f, 205.0f, 0.3f},
        {"FallingCrateMiddle", "art/menu_crate_b.svg", 560.0f, 467.5f, 104.0f, 169.0f, 0.8f},
    };
    // World units for one unit of the picture. The same factor serves both axes, so the positions
    // fit only while the view has the picture's 1600 to 900 shape.
    const float unit = layout::ViewHalfWidth * 2.0f / 1600.0f;
    // The background has order 0 in the same layer, so the pieces start at 1 to be drawn over it,
    // and later entries go over earlier ones.
    int order = 1;
    for (const Piece& p : Pieces) {
        // The picture counts from its top left corner with y downwards, the world from the centre
        // with y upwards, hence x - 800 but 450 - y. The left bomb at (305, 182.5) ends up 495 to
        // the left and 267.5 above the centre, times `unit`.
        GameObject& piece =
            kit::MakeSprite(scene, p.name, p.art, {p.w * unit, p.h * unit},
                            {(p.x - 800.0f) * unit, (450.0f - p.y) * unit, 0.0f}, "Background", order++);
        auto& drift = piece.AddComponent<MenuDrift>();
        drift.phase = p.phase;
        // A phase of 0 gives a period of 2.8 seconds and 0.8 gives 3.2, so the pieces do not move
        // in step.
        drift.periodSeconds = 2.8f + 0.5f * p.phase;
    }
}

void BuildMainMenuScene(engine::Scene& scene) {
    engine::Camera& camera =
        kit::MakeCamera(scene, {0.0f, 0.0f, -10.0f}, layout::CameraHalfHeight, {0.55f, 0.8f, 0.95f, 1.0f});
    // ViewFraming gets a handle to the background sprite so that it can fit the picture to the
    // view.
    camera.Object().AddComponent<ViewFraming>().Background = &kit::MakeSprite(
        scene, "Background", "art/menu_background.svg",
        {layout::ViewHalfWidth * 2.0f, layout::CameraHalfHeight * 2.0f}, {0, 0, 0}, "Background", 0);
    BuildFallingScenery(scene);

    GameObject& canvas = kit::MakeCanvas(scene);
    GameObject& menuObject = canvas.CreateChild("MainMenu");
    auto& menu = menuObject.AddComponent<MainMenu>();
    // A function is stored, not its result, so the menu can ask for a level's art when it needs
    // it.
    menu.LevelArt = &LevelArtAhead;
    auto& anims = menuObject.AddComponent<MainMenuAnimations>();

    BuildHeader(canvas, menu);
    BuildMission(canvas, menu);
    // Lives only during the build: the panel builders fill it, and BuildButtons copies what it
    // needs.
    PanelCards cards;
    BuildLevelPanel(canvas, menu, anims, cards);
    BuildCharacterPanel(canvas, menu, anims, cards);
    MainMenuSignIn& signIn = BuildSignInPieces(canvas);
    BuildButtons(canvas, menu, anims, signIn, cards);
    GameObject& burst = kit::MakeStretched(canvas, "CoinBurst");
    burst.GetComponent<engine::UiElement>()->order = 10000; // over every panel
    // The layer stretches over the whole canvas, so without this it would take the presses meant
    // for the menu under it.
    burst.GetComponent<engine::UiElement>()->raycastTarget = false;
    burst.AddComponent<CoinBurst>();
    BuildUnlockPanel(canvas, menu);
    // The settings panel is built as the argument, so it exists before the button that opens it.
    BuildSettingsAndQuit(canvas, BuildSettingsPanel(canvas, SettingsOrder));
    BuildOverlays(canvas);
    // Last on purpose: it looks up the Play button and the information overlay among the canvas's
    // children.
    BuildFocus(canvas);
}

} // namespace game
