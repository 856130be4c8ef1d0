#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Focusable.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/KeyShortcut.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/ads/PlayRewarded.hpp"
#include "game/audio/ToggleSounds.hpp"
#include "game/character/LongClick.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/flow/PauseControl.hpp"
#include "game/flow/Settings.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/menus/WrappedText.hpp"
#include "game/objects/Blink.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ChestController.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/FirstRunHint.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/objects/HitFeedback.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/OffscreenMarkers.hpp"
#include "game/objects/PopIn.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/objects/ViewFraming.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayWatch.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

namespace game {

namespace {
using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

// The HUD's top row (score, speed, hearts, pause) reaches this far down, reference pixels.
constexpr float HudTopRow = 92.0f;
// The focus ring is drawn over every panel and overlay of the level.
constexpr int SettingsOrder = 150; // over the pause and game-over panels, under the focus ring
constexpr int FocusRingOrder = 200;

// The same in every level (world units).
constexpr float WallThickness = 0.3f;
// The walls' inner faces stop the character's body where its art meets the edge of the view.
constexpr float WallX = layout::ViewHalfWidth - layout::CharacterArtOverhang + WallThickness * 0.5f;

void Call(void (GameManager::*op)()) {
    if (GameManager* gm = GameManager::Instance()) {
        (gm->*op)();
    }
}

GameObject& StaticCollider(engine::Scene& scene, std::string_view name, std::string_view tag, Vec3 at,
                           Vec2 size, bool trigger) {
    GameObject& o = scene.CreateObject(std::string(name));
    o.tag = tag;
    o.GetTransform().SetLocalPosition(at);
    o.AddComponent<engine::Collider>(
        engine::ColliderDef{engine::ColliderShape::Box, size, {}, trigger, 0.0f});
    return o;
}

// The ground strip runs from the bottom of the view to the grass line; the controls sit on it.
float GroundHeight() {
    using namespace layout;
    return GroundTop - (CameraY - CameraHalfHeight) + 0.08f;
}

void BuildWorld(engine::Scene& scene, const LevelDefinition& level) {
    using namespace layout;
    engine::Camera& camera =
        kit::MakeCamera(scene, {0.0f, CameraY, -10.0f}, CameraHalfHeight, level.clearColor);
    camera.zoomHalfHeight = PlayZoomHalfHeight;
    GameObject& background = kit::MakeSprite(scene, "Background", level.art.background,
                                             {ViewHalfWidth * 2.0f, CameraHalfHeight * 2.0f},
                                             {0.0f, CameraY, 0.0f}, "Background", 0);
    // The ground strip runs from the bottom of the view to the grass line; the controls sit on it.
    const float viewBottom = CameraY - CameraHalfHeight;
    const float groundHeight = GroundHeight();
    GameObject& ground =
        kit::MakeSprite(scene, "Ground", level.art.ground, {ViewHalfWidth * 2.0f, groundHeight},
                        {0.0f, viewBottom + groundHeight * 0.5f, 0.0f}, "Background", 1);
    auto& framing = camera.Object().AddComponent<ViewFraming>();
    framing.Background = &background;
    framing.Ground = &ground;
    framing.fieldHalfWidth = ViewHalfWidth;
    framing.groundTop = GroundTop;
    framing.topInset = HudTopRow; // a tall stack keeps clear of it
    // Markers along the top keep under the HUD's top row (the speed and the hearts).
    camera.Object().AddComponent<OffscreenMarkers>().topInset = HudTopRow;

    // Walls keep the character on screen; the line below the ground ends every falling object.
    StaticCollider(scene, places::WallLeft, "Untagged", {-WallX, 0.5f, 0.0f}, {WallThickness, 12.0f}, false);
    StaticCollider(scene, places::WallRight, "Untagged", {WallX, 0.5f, 0.0f}, {WallThickness, 12.0f}, false);
    StaticCollider(scene, "Destroyer", tags::Destroyer, {0.0f, GroundTop - 0.2f, 0.0f},
                   {ViewHalfWidth * 2.0f + 2.0f, 0.3f}, true);

    // Two little lamps on posts by the chest blink while the run goes on.
    for (const LampPlace& lamp : level.lamps) {
        const float x = level.chestX + lamp.offsetX;
        GameObject& post = kit::MakeSprite(scene, "Lamp Post", level.art.lampPost, {0.12f, 0.6f},
                                           {x, GroundTop + 0.3f, 0.0f}, "Scenery", 0);
        GameObject& off = post.CreateChild("Lamp Off");
        off.GetTransform().SetLocalPosition({0.0f, 0.36f, 0.0f});
        off.AddComponent<engine::Sprite>(level.art.lampOff, Vec2{0.2f, 0.2f}, "Scenery", 1);
        GameObject& on = post.CreateChild("Lamp");
        on.GetTransform().SetLocalPosition({0.0f, 0.36f, 0.0f});
        on.AddComponent<engine::Sprite>(level.art.lampOn, Vec2{0.2f, 0.2f}, "Scenery", 2);
        if (Settings::ReducedMotion()) {
            continue; // a steady light: nothing flashes for a player who asked for calm
        }
        auto& blink = post.AddComponent<Blink>();
        blink.Light = &on;
        blink.time = lamp.blinkSeconds;
    }
}

struct Chest {
    GameObject* chest;
    engine::Animator* animator;
};

Chest BuildChest(engine::Scene& scene, const LevelDefinition& level) {
    const float w = 0.95f;
    const float h = w * 130.0f / 160.0f;
    GameObject& chest =
        kit::MakeSprite(scene, std::string(places::Chest), level.art.chestClosed, {w, h},
                        {level.chestX, layout::GroundTop + h * 0.5f - 0.02f, 0.0f}, "Scenery", 5);
    auto& anim = chest.AddComponent<engine::Animator>();
    anim.states = {
        {.name = "Closed", .frames = {level.art.chestClosed}, .frameSeconds = 1.0f, .loop = true, .keys = {}},
        {.name = "Open", .frames = {level.art.chestOpen}, .frameSeconds = 1.0f, .loop = true, .keys = {}}};
    const auto when = [](const char* flag) {
        return std::vector<engine::AnimCondition>{{.flag = flag, .value = true, .risen = false}};
    };
    anim.transitions = {
        {.from = "Closed", .to = "Open", .conditions = when("Open"), .trigger = "", .afterEnd = false},
        {.from = "Open", .to = "Closed", .conditions = when("Close"), .trigger = "", .afterEnd = false}};
    return {&chest, &anim};
}

GameObject& RoundButton(GameObject& parent, const char* name, Vec2 anchor, Vec2 offset, float size,
                        const char* icon, std::function<void()> onClick) {
    return kit::MakeButton(parent, name, anchor, offset, {size, size}, "art/button_round.svg", "",
                           std::move(onClick), icon);
}

// A control of a panel that the keyboard focus (and a gamepad through it) can reach.
GameObject& Focusable(GameObject& control) {
    control.AddComponent<engine::Focusable>();
    return control;
}

GameObject& Panel(GameObject& canvas, const char* name, Vec2 size) {
    GameObject& root = kit::MakeStretched(canvas, name);
    kit::AddImage(root, "", kit::Shade);
    GameObject& box = kit::MakeUi(root, ui::PanelBox, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    return root;
}

void BuildHud(GameObject& canvas, ScoreManager& score) {
    // Score and load, top left. The numbers are sized to read on a phone held at arm's length.
    GameObject& scoreBox = kit::MakeUi(canvas, "ScorePanel", {0.0f, 1.0f}, {175.0f, -52.0f}, {300.0f, 80.0f});
    kit::AddImage(scoreBox, "art/bar_back.svg", {1, 1, 1, 0.8f}).preserveAspect = false;
    GameObject& scoreText = kit::MakeUi(scoreBox, "ScoreText", {0.5f, 0.5f}, {0.0f, 2.0f}, {280.0f, 76.0f});
    score.ScoreText = &kit::AddLabel(scoreText, "0", 60.0f, kit::Gold);

    GameObject& load = kit::MakeUi(canvas, "Load", {0.0f, 1.0f}, {175.0f, -130.0f}, {300.0f, 60.0f});
    GameObject& icon = kit::MakeUi(load, "CrateIcon", {0.0f, 0.5f}, {22.0f, 0.0f}, {50.0f, 50.0f});
    kit::AddImage(icon, "art/crate_icon.svg");
    GameObject& back = kit::MakeUi(load, "Bar", {0.0f, 0.5f}, {125.0f, 0.0f}, {150.0f, 30.0f});
    kit::AddImage(back, "art/bar_back.svg").preserveAspect = false;
    // A full bar under a mask of the empty bar: the mask's fill (1 - carried / capacity) covers the
    // empty part from the right, so the bar fills from the left as the stack grows.
    GameObject& fill = kit::MakeUi(back, "Fill", {0.5f, 0.5f}, {0.0f, 0.0f}, {150.0f, 30.0f});
    kit::AddImage(fill, "art/bar_fill.svg").preserveAspect = false;
    GameObject& empty = kit::MakeUi(back, "Mask", {0.5f, 0.5f}, {0.0f, 0.0f}, {150.0f, 30.0f});
    engine::Image& mask = kit::AddImage(empty, "art/bar_back.svg");
    mask.preserveAspect = false;
    mask.fill = engine::FillMethod::Horizontal;
    mask.fillOrigin = engine::FillOrigin::End;
    mask.fillAmount = 1.0f;
    score.WeightMask = &mask;
    // The count beside the bar rather than over it: at a phone's size it is read at a glance.
    GameObject& weight = kit::MakeUi(load, "WeightText", {0.0f, 0.5f}, {300.0f, 1.0f}, {190.0f, 62.0f});
    score.WeightText = &kit::AddLabel(weight, "0/10", 56.0f);

    // Speed, top centre.
    GameObject& speed = kit::MakeUi(canvas, "SpeedText", {0.5f, 1.0f}, {0.0f, -50.0f}, {460.0f, 72.0f});
    score.SpeedText =
        &kit::AddLabel(speed, engine::Fill(engine::Tr("Speed : {0}X"), {"1"}), 56.0f, kit::Cream);

    // Hearts, top right, left of the pause button.
    for (int i = 0; i < 3; ++i) {
        GameObject& heart = kit::MakeUi(canvas, "Heart", {1.0f, 1.0f},
                                        {-390.0f + 62.0f * static_cast<float>(i), -52.0f}, {56.0f, 56.0f});
        GameObject& empty = kit::MakeUi(heart, "Empty", {0.5f, 0.5f}, {0, 0}, {56.0f, 56.0f});
        kit::AddImage(empty, "art/heart_empty.svg");
        GameObject& full = kit::MakeUi(heart, "Full", {0.5f, 0.5f}, {0, 0}, {56.0f, 56.0f});
        kit::AddImage(full, "art/heart_full.svg");
        score.Hearts.push_back(&full);
    }
}

void BuildControls(GameObject& canvas, ChestButton*& chestButtonOut, GameObject*& depositOut) {
    // The keys come from the player's bindings; a controller's buttons act through them alone, not
    // through their menu meaning (else A would deposit whatever the bindings say).
    const KeyBindings bindings = Settings::Bindings();
    auto shortcut = [&](GameObject& b, BoundAction action) {
        b.AddComponent<engine::KeyShortcut>(Settings::KeysFor(action, bindings)).padMeaning = false;
    };
    auto hold = [&](const char* name, float x, const char* icon, bool left, BoundAction action) {
        GameObject& b = RoundButton(canvas, name, {0.0f, 0.0f}, {x, 70.0f}, 124.0f, icon, nullptr);
        b.AddComponent<LongClick>().moveLeft = left;
        b.GetComponent<engine::UiElement>()->slideTarget = true; // a thumb slides from one to the other
        shortcut(b, action);
    };
    hold(ui::MoveLeftButton, 80.0f, "art/icon_left.svg", true, BoundAction::Left);
    hold(ui::MoveRightButton, 225.0f, "art/icon_right.svg", false, BoundAction::Right);

    GameObject& deposit =
        kit::MakeButton(canvas, ui::DepositButton, {1.0f, 0.0f}, {-85.0f, 70.0f}, {132.0f, 132.0f},
                        "art/button_round.svg", "", nullptr, "art/icon_deposit.svg");
    auto& chestButton = deposit.AddComponent<ChestButton>();
    auto* button = deposit.GetComponent<engine::Button>();
    button->interactable = false;
    button->OnClick(kit::Bind(chestButton, &ChestButton::PutInChest));
    shortcut(deposit, BoundAction::Deposit);
    chestButtonOut = &chestButton;
    depositOut = &deposit;
}

// The first run's lesson, on the ground strip between the move buttons and the deposit button, so
// that it covers neither the falling crates nor the HUD. One step shows at a time: which buttons (and
// keys) walk, how a crate is caught, and with a full stack, the way to the chest and the button that
// puts the stack in.
void BuildFirstRunHint(GameObject& canvas, GameObject& deposit, float chestX) {
    GameObject& panel = kit::MakeUi(canvas, "FirstRunHint", {0.5f, 0.0f}, {35.0f, 64.0f}, {760.0f, 84.0f});
    kit::AddImage(panel, "art/bar_back.svg", {1, 1, 1, 0.9f}).preserveAspect = false;
    auto& hint = canvas.AddComponent<FirstRunHint>();
    auto icon = [&](GameObject& row, float x, const char* art, bool round) -> GameObject& {
        GameObject& i = kit::MakeUi(row, "HintIcon", {0.5f, 0.5f}, {x, 0.0f}, {62.0f, 62.0f});
        if (!round) {
            kit::AddImage(i, art);
            return i;
        }
        kit::AddImage(i, "art/button_round.svg");
        GameObject& glyph = kit::MakeUi(i, "Glyph", {0.5f, 0.5f}, {0.0f, 0.0f}, {40.0f, 40.0f});
        kit::AddImage(glyph, art);
        return i;
    };
    auto row = [&](FirstRunHint::Step step, const char* name, const std::string& text) -> GameObject& {
        GameObject& r = kit::MakeUi(panel, name, {0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 84.0f});
        GameObject& line = kit::MakeUi(r, "HintText", {0.5f, 0.5f}, {62.0f, 0.0f}, {600.0f, 70.0f});
        kit::AddLabel(line, text, 27.0f, kit::Cream).align = engine::TextAlign::Left;
        hint.Rows[static_cast<std::size_t>(step) - 1] = &r;
        return r;
    };
    // The keys in use, as the player bound them.
    const KeyBindings keys = Settings::Bindings();
    const auto shown = [&](BoundAction a) {
        return Settings::ShownKey(keys.keys[static_cast<std::size_t>(a)]);
    };
    GameObject& move = row(FirstRunHint::Step::Move, "HintMove",
                           engine::Fill(engine::Tr("Hold to walk (keys {0} {1} or arrows)"),
                                        {shown(BoundAction::Left), shown(BoundAction::Right)}));
    icon(move, -330.0f, "art/icon_left.svg", true);
    icon(move, -264.0f, "art/icon_right.svg", true);
    GameObject& catchRow =
        row(FirstRunHint::Step::Catch, "HintCatch", engine::Tr("Stand under a falling crate to catch it"));
    icon(catchRow, -297.0f, "art/crate_icon.svg", false);
    GameObject& toChest =
        row(FirstRunHint::Step::ToChest, "HintToChest", engine::Tr("Stack full! Walk to the chest"));
    hint.TowardsLeft = &icon(toChest, -330.0f, "art/icon_left.svg", true);
    hint.TowardsRight = &icon(toChest, -330.0f, "art/icon_right.svg", true);
    icon(toChest, -264.0f, "art/chest_closed.svg", false);
    GameObject& putIn =
        row(FirstRunHint::Step::PutIn, "HintPutIn",
            engine::Fill(engine::Tr("Put your stack in the chest (key {0})"), {shown(BoundAction::Deposit)}));
    icon(putIn, -297.0f, "art/icon_deposit.svg", true);
    hint.Panel = &panel;
    hint.DepositButton = deposit.GetComponent<engine::Button>();
    hint.ChestX = chestX;
    panel.SetActive(false);
}

void BuildSoundToggles(GameObject& parent, Vec2 anchor, Vec2 first, float gap) {
    auto& toggles = parent.AddComponent<ToggleSounds>();
    GameObject& sound = RoundButton(parent, "SoundToggle", anchor, first, 84.0f, "art/icon_sound_on.svg",
                                    kit::Bind(toggles, &ToggleSounds::ToggleSound));
    GameObject& music = RoundButton(parent, "MusicToggle", anchor, {first.x + gap, first.y}, 84.0f,
                                    "art/icon_music_on.svg", kit::Bind(toggles, &ToggleSounds::ToggleMusic));
    toggles.SelfControlButton = true;
    toggles.SoundButtonImage = {sound.FindChild("Icon")->GetComponent<engine::Image>()};
    toggles.SoundPresetImages = {"art/icon_sound_on.svg", "art/icon_sound_off.svg"};
    toggles.MusicButtonImage = {music.FindChild("Icon")->GetComponent<engine::Image>()};
    toggles.MusicPresetImages = {"art/icon_music_on.svg", "art/icon_music_off.svg"};
    toggles.IconColor = {1.0f, 1.0f, 1.0f, 1.0f};
}

void BuildPause(GameObject& canvas, PauseControl& pause) {
    GameObject& pauseButton = RoundButton(canvas, "PauseButton", {1.0f, 1.0f}, {-62.0f, -58.0f}, 92.0f,
                                          "art/icon_pause.svg", kit::Bind(pause, &PauseControl::PauseGame));
    GameObject& panel = Panel(canvas, "PausePanel", {620.0f, 440.0f});
    GameObject& box = *panel.FindChild(ui::PanelBox);
    GameObject& title = kit::MakeUi(box, "Title", {0.5f, 1.0f}, {0.0f, -80.0f}, {500.0f, 80.0f});
    kit::AddLabel(title, engine::Tr("PAUSED"), 64.0f, kit::Gold);
    GameObject& resume = kit::MakeButton(box, "ResumeButton", {0.5f, 0.5f}, {0.0f, 10.0f}, {320.0f, 104.0f},
                                         "art/button_green.svg", engine::Tr("RESUME"),
                                         kit::Bind(pause, &PauseControl::ResumeGame), "art/icon_play.svg");
    // The focus opens on Resume (the first control), so Enter and Space resume as the keyboard
    // focus presses; Escape resumes through PauseControl.
    Focusable(resume);
    Focusable(kit::MakeButton(
        box, ui::MenuButton, {0.5f, 0.0f}, {-80.0f, 90.0f}, {260.0f, 90.0f}, "art/button_blue.svg",
        engine::Tr("MENU"), [] { Call(&GameManager::ExitMatch); }, "art/icon_home.svg"));
    GameObject& toggles = kit::MakeUi(box, "Toggles", {0.5f, 0.0f}, {150.0f, 90.0f}, {200.0f, 90.0f});
    BuildSoundToggles(toggles, {0.5f, 0.5f}, {-47.0f, 0.0f}, 94.0f);
    Focusable(*toggles.FindChild("SoundToggle"));
    Focusable(*toggles.FindChild("MusicToggle"));
    kit::ShareCaptionSize(box);
    // Beside Resume, in its row: the focus still opens on Resume, the first in reading order.
    Focusable(RoundButton(box, ui::SettingsButton, {0.5f, 0.5f}, {222.0f, 10.0f}, 84.0f,
                          "art/icon_settings.svg", [] {
                              if (SettingsPanel* settings = SettingsPanel::Instance()) {
                                  settings->Open();
                              }
                          }));
    panel.SetActive(false);
    pause.PauseButton = &pauseButton;
    pause.ResumeButton = &resume;
    pause.PausePanel = &panel;
}

void BuildGameOver(GameObject& canvas, GameOverPanel& over, float continueOfferSeconds) {
    GameObject& panel = Panel(canvas, "GameOverPanel", {700.0f, 500.0f});
    GameObject& box = *panel.FindChild(ui::PanelBox);
    GameObject& title = kit::MakeUi(box, "Title", {0.5f, 1.0f}, {0.0f, -78.0f}, {600.0f, 84.0f});
    kit::AddLabel(title, engine::Tr("GAME OVER"), 66.0f, {1.0f, 0.45f, 0.35f, 1.0f});
    GameObject& score = kit::MakeUi(box, "ScoreText", {0.5f, 0.5f}, {0.0f, 50.0f}, {600.0f, 70.0f});
    over.ScoreText = &kit::AddLabel(score, engine::Fill(engine::Tr("Score : {0}"), {"0"}), 50.0f, kit::Cream);

    // The badge sits on the panel's top edge, clear of the continue offer beside the panel.
    GameObject& best = kit::MakeUi(box, "NewHighScore", {1.0f, 1.0f}, {-100.0f, 6.0f}, {200.0f, 100.0f});
    kit::AddImage(best, "art/badge_new.svg");
    GameObject& bestText = kit::MakeUi(best, "Text", {0.5f, 0.5f}, {0.0f, 2.0f}, {170.0f, 60.0f});
    kit::AddLabel(bestText, engine::Tr("NEW BEST!"), 28.0f, kit::White);
    best.GetTransform().SetLocalScale({1.0f, 1.0f, 1.0f});
    best.AddComponent<PopIn>();
    best.SetActive(false);

    // What the run earned in gold, between the title and the score.
    GameObject& gold = kit::MakeUi(box, "RunGold", {0.5f, 0.5f}, {0.0f, 108.0f}, {320.0f, 44.0f});
    GameObject& coin = kit::MakeUi(gold, "Coin", {0.5f, 0.5f}, {-110.0f, 0.0f}, {40.0f, 40.0f});
    kit::AddImage(coin, "art/coin.svg");
    GameObject& goldText = kit::MakeUi(gold, "Text", {0.5f, 0.5f}, {24.0f, 0.0f}, {230.0f, 44.0f});
    over.RunGoldText = &kit::AddLabel(goldText, "", 34.0f, kit::Gold);
    over.RunGold = &gold;
    gold.AddComponent<PopIn>();
    gold.SetActive(false);

    // Enter presses the focused button: Play Again, the first one, unless the continue offer is up.
    // Escape leaves for the menu.
    Focusable(kit::MakeButton(box, ui::PlayAgainButton, {0.5f, 0.0f}, {-170.0f, 95.0f}, {300.0f, 104.0f},
                              "art/button_green.svg", engine::Tr("PLAY AGAIN"),
                              kit::Bind(over, &GameOverPanel::PlayAgain), "art/icon_replay.svg"));
    // Watch plays the run just lost back, then brings the player back to these choices.
    Focusable(kit::MakeButton(box, ui::WatchReplayButton, {0.5f, 0.0f}, {75.0f, 95.0f}, {170.0f, 104.0f},
                              "art/button_orange.svg", engine::Tr("WATCH"),
                              [] { ReplayWatch::WatchThisRun(ReplayWatch::Back::GameOver); }));
    Focusable(kit::MakeButton(box, ui::MenuButton, {0.5f, 0.0f}, {245.0f, 95.0f}, {150.0f, 104.0f},
                              "art/button_blue.svg", engine::Tr("MENU"),
                              [] { Call(&GameManager::ExitMatch); }))
        .AddComponent<engine::KeyShortcut>(std::vector<engine::Key>{engine::Key::Escape});

    // The mission notice sits in the panel between the score and the buttons, its sentence on two
    // lines: across the top it covered the score, the hearts, the pause button and "NEW BEST!".
    GameObject& mission =
        kit::MakeUi(box, ui::MissionCompletePanel, {0.5f, 0.5f}, {0.0f, -44.0f}, {640.0f, 84.0f});
    kit::AddImage(mission, "art/bar_fill.svg").preserveAspect = false;
    GameObject& missionText = kit::MakeUi(mission, "Text", {0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 34.0f});
    engine::Label& sentence = kit::AddLabel(missionText, "", 28.0f, {0, 0, 0, 0});
    sentence.outline = {0, 0, 0, 0}; // the whole sentence, drawn by the lines below
    auto& wrapped = mission.AddComponent<WrappedText>();
    wrapped.source = &sentence;
    wrapped.width = 560.0f; // clear of the bar's rounded ends
    for (int i = 0; i < 2; ++i) {
        GameObject& line = kit::MakeUi(mission, "Line", {0.5f, 0.5f},
                                       {0.0f, 17.0f - 34.0f * static_cast<float>(i)}, {580.0f, 34.0f});
        wrapped.lines.emplace_back(&kit::AddLabel(line, "", 28.0f, kit::White));
    }
    over.MissionCompleteText = &sentence;
    mission.AddComponent<PopIn>();
    mission.SetActive(false);
    kit::ShareCaptionSize(box);

    // The continue offer: a ring that fills while the seconds run out, a watch button and a no.
    GameObject& offer = kit::MakeUi(canvas, "WatchAdPanel", {0.5f, 0.5f}, {490.0f, 0.0f}, {260.0f, 430.0f});
    kit::AddImage(offer, "art/panel.svg").preserveAspect = false;
    GameObject& ask = kit::MakeUi(offer, "Ask", {0.5f, 1.0f}, {0.0f, -50.0f}, {240.0f, 50.0f});
    kit::AddLabel(ask, engine::Tr("Continue?"), 36.0f, kit::Gold);
    GameObject& ring = kit::MakeUi(offer, "Ring", {0.5f, 0.5f}, {0.0f, 45.0f}, {140.0f, 140.0f});
    kit::AddImage(ring, "art/ring_back.svg");
    GameObject& ringFill = kit::MakeUi(ring, "Fill", {0.5f, 0.5f}, {0, 0}, {140.0f, 140.0f});
    engine::Image& timer = kit::AddImage(ringFill, "art/ring_fill.svg");
    timer.fill = engine::FillMethod::Radial;
    timer.fillAmount = 0.0f;
    over.timerFill = &timer;
    GameObject& seconds = kit::MakeUi(ring, "Seconds", {0.5f, 0.5f}, {0.0f, 2.0f}, {120.0f, 80.0f});
    over.ADTimeRemaining = &kit::AddLabel(seconds, "5", 60.0f, kit::White);
    GameObject& watch = kit::MakeButton(offer, ui::WatchButton, {0.5f, 0.0f}, {0.0f, 140.0f}, {220.0f, 86.0f},
                                        "art/button_orange.svg", "+1", nullptr, "art/icon_video.svg");
    auto& rewarded = watch.AddComponent<PlayRewarded>();
    watch.GetComponent<engine::Button>()->OnClick(kit::Bind(rewarded, &PlayRewarded::PlayRewardedAd, 0));
    Focusable(watch);
    Focusable(kit::MakeButton(offer, ui::NoThanksButton, {0.5f, 0.0f}, {0.0f, 52.0f}, {230.0f, 86.0f},
                              "art/button_red.svg", engine::Tr("NO THANKS"),
                              kit::Bind(over, &GameOverPanel::HideAdPanel)));
    offer.SetActive(false);

    panel.SetActive(false);
    over.Panel = &panel;
    over.WatchAdPanel = &offer;
    over.MissionCompletePanel = &mission;
    over.NewHighScore = &best;
    over.AdPanelTimer = continueOfferSeconds;
}

// The panels' buttons take the keyboard focus; nothing does in play, where the arrows walk and Space
// deposits. While the continue offer runs, its watch button is the default.
void BuildFocus(GameObject& canvas) {
    auto& focus = canvas.AddComponent<engine::KeyFocus>();
    if (GameObject* offer = canvas.FindChild("WatchAdPanel")) {
        focus.preferred = offer->FindChild("WatchButton");
    }
    GameObject& ring = kit::MakeUi(canvas, "FocusRing", {0.0f, 0.0f}, {0.0f, 0.0f}, {100.0f, 100.0f});
    auto* element = ring.GetComponent<engine::UiElement>();
    element->order = FocusRingOrder;
    element->raycastTarget = false;
    kit::AddImage(ring, "art/focus_ring.svg").preserveAspect = false;
    ring.SetActive(false);
    focus.ring = &ring;
}

} // namespace

void BuildLevelScene(engine::Scene& scene, const LevelDefinition& level) {
    BuildWorld(scene, level);
    const Chest chest = BuildChest(scene, level);

    GameObject& grid = scene.CreateObject(ui::DepositGrid);
    scene.CreateObject("CollectedObjects").AddComponent<CollectedObjects>();

    // UI first, so that the managers below can be wired to its labels.
    GameObject& canvas = kit::MakeCanvas(scene);
    auto& score = scene.CreateObject("ScoreManager").AddComponent<ScoreManager>();
    BuildHud(canvas, score);
    ChestButton* chestButton = nullptr;
    GameObject* deposit = nullptr;
    BuildControls(canvas, chestButton, deposit);
    chestButton->Chest = chest.chest;
    chestButton->Grid = &grid;
    chestButton->FloatingTextTemplate = FloatingTextTemplate();
    chestButton->ObjectMoveSpeed = level.tuning.depositFlightSpeed;

    // Walking up to the chest opens it and enables the deposit button; walking off closes it.
    auto zone = [&](const char* name, float x, float width, bool opens) {
        GameObject& z =
            StaticCollider(scene, name, "Untagged", {x, layout::GroundTop + 0.5f, 0.0f}, {width, 1.0f}, true);
        auto& c = z.AddComponent<ChestController>();
        c.Enabler = opens;
        c.ChestEnableButton = deposit->GetComponent<engine::Button>();
        c.ChestAnimator = chest.animator;
    };
    zone("Chest Open Zone", level.chestX + level.openZone.offsetX, level.openZone.width, true);
    zone("Chest Close Zone", level.chestX + level.closeZone.offsetX, level.closeZone.width, false);

    BuildFirstRunHint(canvas, *deposit, level.chestX);

    auto& pause = canvas.AddComponent<PauseControl>();
    BuildPause(canvas, pause);
    // Over the pause panel; keys chosen there reach the controls before play goes on.
    BuildSettingsPanel(canvas, SettingsOrder).BindingsChanged = kit::Bind(pause, &PauseControl::TakeBindings);
    auto& over = scene.CreateObject("GameOver").AddComponent<GameOverPanel>();
    BuildGameOver(canvas, over, level.tuning.continueOfferSeconds);
    BuildFocus(canvas);
    // Under the HUD's panels but over the play field: the flash of a bomb hit.
    GameObject& hit = kit::MakeStretched(canvas, "HitFeedback");
    hit.GetComponent<engine::UiElement>()->raycastTarget = false;
    auto& feedback = hit.AddComponent<HitFeedback>();
    GameObject& flash = kit::MakeStretched(hit, "Flash");
    flash.GetComponent<engine::UiElement>()->raycastTarget = false;
    feedback.flash = &kit::AddImage(flash, "", {1.0f, 0.3f, 0.2f, 0.0f});
    flash.SetActive(false);
    GameObject& burst = kit::MakeStretched(canvas, "CoinBurst");
    burst.GetComponent<engine::UiElement>()->order = FocusRingOrder + 1;
    burst.GetComponent<engine::UiElement>()->raycastTarget = false;
    burst.AddComponent<CoinBurst>();

    auto& spawner = scene.CreateObject("ObjectSpawner").AddComponent<ObjectSpawner>();
    spawner.LeftX = level.spawnLine.left;
    spawner.RightX = level.spawnLine.right;
    spawner.TopY = level.spawnLine.height;
    spawner.Speed = level.tuning.fallSpeed;
    spawner.SpawnTimer = level.tuning.secondsBetweenDrops;
    spawner.StepScores = level.tuning.stepScores;
    spawner.FirstStepBonus = level.tuning.firstStepBonus;
    spawner.StepMultiplier = level.tuning.stepMultiplier;
    spawner.StepAddition = level.tuning.stepAddition;
    spawner.FastSpawnTimer = level.tuning.fastSecondsBetweenDrops;
    const GameManager* gm = GameManager::Instance();
    spawner.FirstRun = ReplayDesk::FirstRun(gm != nullptr && gm->FirstTime());
    spawner.FloorY = layout::GroundTop - 1.0f;
    // Until the first speed step the display shows the base speed.
    if (engine::Label* shown = score.SpeedText.Get()) {
        shown->text =
            engine::Fill(engine::Tr("Speed : {0}X"), {engine::Locale::FormatGeneral(level.tuning.fallSpeed)});
    }
    spawner.NormalBox = NormalBoxTemplate();
    spawner.BonusItem = BonusItemTemplate();
    spawner.ExplosiveBox = BombTemplate();
    ReplayDesk::LevelBuilt(scene, static_cast<int32_t>(&level - Levels().data()), level.sceneName);
}

std::vector<engine::ArtAhead> LevelArtAhead(int level, int windowW, int windowH) {
    const std::span<const LevelDefinition> levels = Levels();
    if (level < 0 || static_cast<size_t>(level) >= levels.size()) {
        return {};
    }
    // As the level's first frame draws them: the camera's closer view of that window, the backdrop
    // grown to cover it and the ground reaching its edges, as the level's framing makes them before
    // a stack can lift the picture; then the same at the design view's height, which a tall stack
    // widens the picture to.
    const LevelDefinition& shown = levels[static_cast<size_t>(level)];
    const ViewFraming framing;
    std::vector<engine::ArtAhead> art;
    for (const float zoom : {layout::PlayZoomHalfHeight, layout::CameraHalfHeight}) {
        engine::Camera camera;
        camera.halfHeight = layout::CameraHalfHeight;
        camera.zoomHalfHeight = zoom;
        const engine::Camera::Viewport vp = camera.ViewportFor(windowW, windowH);
        const float ppu = camera.PixelsPerUnit(vp);
        const engine::Vec2 half = camera.ShownHalfSize(vp);
        const auto px = [ppu](float units) { return static_cast<int>(std::lround(units * ppu)); };
        const engine::Vec2 backdrop =
            ViewFraming::CoverSize({layout::ViewHalfWidth * 2.0f, layout::CameraHalfHeight * 2.0f}, half);
        float centreY = layout::CameraY;
        if (half.y < camera.halfHeight) {
            centreY = layout::GroundTop - framing.groundShare * 2.0f * half.y + half.y;
        }
        const float groundTop = layout::CameraY - layout::CameraHalfHeight + GroundHeight();
        const float groundBottom = std::min(groundTop - GroundHeight(), centreY - half.y - 0.05f);
        const float groundWidth = std::max(layout::ViewHalfWidth * 2.0f, 2.0f * half.x + 0.1f);
        art.push_back({shown.art.background, px(backdrop.x), px(backdrop.y)});
        art.push_back({shown.art.ground, px(groundWidth), px(groundTop - groundBottom)});
    }
    return art;
}

} // namespace game
