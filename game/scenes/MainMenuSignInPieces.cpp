/*
 * Builds the sign-in part of the main menu and connects the games service's buttons to it.
 * BuildSignInPieces comes first: it creates the MainMenuSignIn component and the hidden panel that
 * asks the player to sign in. WireSignInButtons then gives that component's actions to buttons the
 * caller has already made, and hands back the sign-in and sign-out buttons so the component can
 * reach them.
 */
#include "engine/platform/Translation.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/menus/MainMenuSignIn.hpp"
#include "game/menus/WrappedText.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"
#include "game/services/Leaderboard.hpp"

namespace game {

namespace {
using engine::GameObject;

// Below the loading and information overlays, above the rest of the menu.
constexpr int RequestPanelOrder = 90;

// The panel that asks a signed-out player to sign in, with its own sign-in button.
void BuildRequestPanel(GameObject& canvas, MainMenuSignIn& signIn) {
    GameObject& panel = kit::MakeStretched(canvas, "SignInConfirmationPanel");
    panel.GetComponent<engine::UiElement>()->order = RequestPanelOrder;
    kit::AddImage(panel, "", kit::Shade);
    GameObject& box = kit::MakeUi(panel, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, {820.0f, 400.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;

    GameObject& text =
        kit::MakeUi(box, "SignInConfirmationText", {0.5f, 0.5f}, {0.0f, 70.0f}, {740.0f, 40.0f});
    // This label only holds the text: its colour and outline are fully transparent, and the player
    // reads the four cream lines below instead.
    engine::Label& source = kit::AddLabel(text, "", 34.0f, {0, 0, 0, 0});
    source.outline = {0, 0, 0, 0};
    auto& wrapped = box.AddComponent<WrappedText>();
    wrapped.source = &source;
    // Slightly less than the 740 of each line, which leaves 10 units to spare on either side.
    wrapped.width = 720.0f;
    // The lines sit at 60, 104, 148 and 192 below the box's top, each 44 high, so they touch
    // without overlapping. The last ends at 214, well above the buttons, which start at 286. A
    // fifth line would still fit; a seventh would not.
    for (int i = 0; i < 4; ++i) {
        GameObject& line = kit::MakeUi(box, "Line", {0.5f, 1.0f},
                                       {0.0f, -60.0f - 44.0f * static_cast<float>(i)}, {740.0f, 44.0f});
        wrapped.lines.emplace_back(&kit::AddLabel(line, "", 34.0f, kit::Cream));
    }
    // The component gets the hidden source, not the visible lines, so a message is written in one
    // place.
    signIn.SignInConfirmationText = &source;

    // Both answers within the keys' reach: the panel covers every other control of the menu.
    kit::MakeButton(box, "SignInConfirmationButton", {0.5f, 0.0f}, {130.0f, 70.0f}, {240.0f, 88.0f},
                    "art/button_green.svg", engine::Tr("SIGN IN"),
                    kit::Bind(signIn, &MainMenuSignIn::PlayGamesSignIn, true))
        .AddComponent<engine::Focusable>();
    // Declining only hides the panel and starts nothing else.
    GameObject& close = kit::MakeButton(box, "SignInConfirmationClose", {0.5f, 0.0f}, {-130.0f, 70.0f},
                                        {240.0f, 88.0f}, "art/button_red.svg", engine::Tr("LATER"),
                                        kit::Bind(panel, &GameObject::SetActive, false));
    close.AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});
    close.AddComponent<engine::Focusable>();
    // Hidden until it is shown through the handle stored below.
    panel.SetActive(false);
    signIn.SignInConfirmationPanel = &panel;
}
} // namespace

// The component sits on its own child of the canvas and lives as long as that child; the caller
// gets a reference and does not own it.
MainMenuSignIn& BuildSignInPieces(GameObject& canvas) {
    GameObject& holder = canvas.CreateChild("MainMenuSignIn");
    auto& signIn = holder.AddComponent<MainMenuSignIn>();
    BuildRequestPanel(canvas, signIn);
    return signIn;
}

// Each of the four objects must already have a Button, since the lookups are used unchecked.
void WireSignInButtons(MainMenuSignIn& signIn, GameObject& in, GameObject& out, GameObject& achievements,
                       GameObject& board) {
    in.GetComponent<engine::Button>()->OnClick(kit::Bind(signIn, &MainMenuSignIn::PlayGamesSignIn, true));
    out.GetComponent<engine::Button>()->OnClick(kit::Bind(signIn, &MainMenuSignIn::SignOut));
    achievements.GetComponent<engine::Button>()->OnClick(
        kit::Bind(signIn, &MainMenuSignIn::ShowAchievements));
    // The Leaderboard component is put on the button itself, so the handler and its target share
    // one lifetime.
    auto& leaderboard = board.AddComponent<Leaderboard>();
    board.GetComponent<engine::Button>()->OnClick(kit::Bind(leaderboard, &Leaderboard::ShowLeaderboard));
    signIn.SignInButton = &in;
    signIn.SignOutButton = &out;
}

} // namespace game
