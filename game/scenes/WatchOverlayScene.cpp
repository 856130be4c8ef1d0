/*
 * Builds the controls laid over a replay while it is watched: a bar with pause, speed and exit,
 * and a hidden panel for the end of the playback. The buttons call straight into the WatchOverlay
 * component on the canvas. In return the component receives pointers to the parts that change,
 * such as the captions, the pause icon and the end panel. Which buttons the end panel offers
 * depends on where the watch was started from, so that has to be stored in the component before
 * the panel is built.
 */
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/replay/WatchOverlay.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneKit.hpp"

#include <string>

namespace game {

namespace {

using engine::GameObject;
using Choice = ReplayWatch::Choice;

// Gives null when the button has no caption child or that child has no Label, so whoever uses the
// stored pointers must allow for null.
engine::Label* Caption(GameObject& button) {
    GameObject* caption = button.FindChild("Caption");
    return caption != nullptr ? caption->GetComponent<engine::Label>() : nullptr;
}

// On the ground strip between the move buttons and the deposit button, which do nothing in a watch:
// across the top it covered the speed and a heart. Centred between those buttons (their inner edges at
// 287 and 151 from the sides), it keeps clear of both on every window shape.
void BuildBar(GameObject& canvas, WatchOverlay& overlay) {
    GameObject& bar = kit::MakeUi(canvas, "WatchBar", {0.5f, 0.0f}, {68.0f, 66.0f}, {580.0f, 88.0f});
    kit::AddImage(bar, "art/bar_back.svg", {1, 1, 1, 0.85f}).preserveAspect = false;
    // The bar's children are placed by their centres, measured from its left edge: title 12 to
    // 112, pause 120 to 300, speed 308 to 432, exit 440 to 564. The gaps are 8 wide, so widening
    // one means moving those after it.
    GameObject& title = kit::MakeUi(bar, "Title", {0.0f, 0.5f}, {62.0f, 0.0f}, {100.0f, 40.0f});
    kit::AddLabel(title, engine::Tr("REPLAY"), 26.0f, kit::Gold);
    GameObject& pause = kit::MakeButton(bar, "WatchPause", {0.0f, 0.5f}, {210.0f, 0.0f}, {180.0f, 68.0f},
                                        "art/button_green.svg", engine::Tr("PAUSE"),
                                        kit::Bind(overlay, &WatchOverlay::TogglePause), "art/icon_pause.svg");
    GameObject& speed = kit::MakeButton(bar, "WatchSpeed", {0.0f, 0.5f}, {370.0f, 0.0f}, {124.0f, 68.0f},
                                        "art/button_orange.svg", "1x",
                                        kit::Bind(overlay, &WatchOverlay::NextSpeed), "art/speed_icon.svg");
    kit::MakeButton(bar, "WatchExit", {0.0f, 0.5f}, {502.0f, 0.0f}, {124.0f, 68.0f}, "art/button_red.svg",
                    engine::Tr("EXIT"), kit::Bind(overlay, &WatchOverlay::Leave));
    overlay.Bar = &bar;
    overlay.PauseCaption = Caption(pause);
    // Without an icon child, PauseIcon keeps the value it had.
    if (GameObject* icon = pause.FindChild("Icon")) {
        overlay.PauseIcon = icon->GetComponent<engine::Image>();
    }
    overlay.SpeedCaption = Caption(speed);
}

// The playback's own game over: the run's score and the way back, nothing that touches the run.
void BuildEnd(GameObject& canvas, WatchOverlay& overlay) {
    GameObject& panel = kit::MakeStretched(canvas, "WatchEndPanel");
    kit::AddImage(panel, "", kit::Shade);
    GameObject& box = kit::MakeUi(panel, "Box", {0.5f, 0.5f}, {0.0f, 0.0f}, {700.0f, 460.0f});
    kit::AddImage(box, "art/panel.svg").preserveAspect = false;
    GameObject& title = kit::MakeUi(box, "Title", {0.5f, 1.0f}, {0.0f, -78.0f}, {600.0f, 84.0f});
    kit::AddLabel(title, engine::Tr("REPLAY OVER"), 62.0f, kit::Gold);
    GameObject& score = kit::MakeUi(box, "ScoreText", {0.5f, 0.5f}, {0.0f, 30.0f}, {600.0f, 70.0f});
    // Starts out with 0 in the place of {0}. The run's score is in overlay.FinalScore and reaches
    // the label through this pointer, not here.
    overlay.EndScore =
        &kit::AddLabel(score, engine::Fill(engine::Tr("Score : {0}"), {"0"}), 50.0f, kit::Cream);
    // Each way into a watch gets its own way out. Only a watch begun at a game over offers to play
    // again; its two buttons span -290 to 30 and 47 to 297 from the middle, while a single button
    // is centred.
    switch (overlay.Back) {
    case ReplayWatch::Back::GameOver:
        kit::MakeButton(box, "WatchPlayAgain", {0.5f, 0.0f}, {-130.0f, 95.0f}, {320.0f, 104.0f},
                        "art/button_green.svg", engine::Tr("PLAY AGAIN"),
                        kit::Bind(overlay, &WatchOverlay::Pick, Choice::PlayAgain), "art/icon_replay.svg");
        kit::MakeButton(box, "WatchMenu", {0.5f, 0.0f}, {172.0f, 95.0f}, {250.0f, 104.0f},
                        "art/button_blue.svg", engine::Tr("MENU"),
                        kit::Bind(overlay, &WatchOverlay::Pick, Choice::Menu), "art/icon_home.svg");
        break;
    case ReplayWatch::Back::Menu:
        kit::MakeButton(box, "WatchMenu", {0.5f, 0.0f}, {0.0f, 95.0f}, {300.0f, 104.0f},
                        "art/button_blue.svg", engine::Tr("MENU"),
                        kit::Bind(overlay, &WatchOverlay::Pick, Choice::Menu), "art/icon_home.svg");
        break;
    case ReplayWatch::Back::Exit:
        kit::MakeButton(box, "WatchClose", {0.5f, 0.0f}, {0.0f, 95.0f}, {300.0f, 104.0f},
                        "art/button_red.svg", engine::Tr("CLOSE"),
                        kit::Bind(overlay, &WatchOverlay::Pick, Choice::Leave));
        break;
    }
    // Has to follow the switch, since the buttons whose captions it evens out are made there.
    kit::ShareCaptionSize(box);
    // Stays hidden while the replay runs; the overlay shows it through EndPanel.
    panel.SetActive(false);
    overlay.EndPanel = &panel;
}

} // namespace

// Back must be set before BuildEnd, which reads it to choose the buttons.
void BuildWatchOverlay(engine::Scene& scene, ReplayWatch::Back back, int64_t finalScore) {
    GameObject& canvas = kit::MakeCanvas(scene, "WatchCanvas");
    auto& overlay = canvas.AddComponent<WatchOverlay>();
    overlay.Back = back;
    overlay.FinalScore = finalScore;
    BuildBar(canvas, overlay);
    BuildEnd(canvas, overlay);
}

} // namespace game
