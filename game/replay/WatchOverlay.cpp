/*
 * Keeps what a watcher has asked for as plain state: paused, speed, ended and the picked choice.
 * The bar's actions change that state and redraw the captions through ShowState, while the choice
 * waits to be read through Picked. ShowEnd is the turning point: once ended is set, pausing stops
 * working and Confirm answers the end panel instead.
 */
#include "game/replay/WatchOverlay.hpp"

#include "engine/core/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"

#include <string>

namespace game {

void WatchOverlay::OnCreated() {
    Instance = this;
    ShowState();
}

void WatchOverlay::TogglePause() {
    if (!ended) {
        paused = !paused;
        ShowState();
    }
}

void WatchOverlay::NextSpeed() {
    // Speeds run 1, 2, 4, 8 and back to 1. Starting at 1 and only doubling or halving keeps them
    // powers of two, so Slower divides exactly.
    speed = speed >= MaxSpeed ? 1 : speed * 2;
    ShowState();
}

void WatchOverlay::Faster() {
    if (speed < MaxSpeed) {
        speed *= 2;
        ShowState();
    }
}

void WatchOverlay::Slower() {
    if (speed > 1) {
        speed /= 2;
        ShowState();
    }
}

void WatchOverlay::Leave() {
    // Leaving a playback that came from a game over takes two steps: the first call shows the end
    // panel, and a second, with ended set, records the choice.
    if (Back == ReplayWatch::Back::GameOver && !ended) {
        ShowEnd();
        return;
    }
    picked = ReplayWatch::Choice::Leave;
}

void WatchOverlay::ShowEnd() {
    ended = true;
    // Cleared here because TogglePause does nothing once ended is set, so a pause could not be
    // lifted later.
    paused = false;
    if (engine::Label* text = EndScore.Get()) {
        text->text = engine::Fill(engine::Tr("Score : {0}"), {engine::Locale::FormatN0(FinalScore)});
    }
    if (engine::GameObject* bar = Bar.Get()) {
        bar->SetActive(false);
    }
    if (engine::GameObject* panel = EndPanel.Get()) {
        panel->SetActive(true);
    }
}

void WatchOverlay::Pick(ReplayWatch::Choice choice) {
    picked = choice;
}

void WatchOverlay::Confirm() {
    if (!ended) {
        TogglePause();
        return;
    }
    switch (Back) {
    case ReplayWatch::Back::GameOver:
        Pick(ReplayWatch::Choice::PlayAgain);
        break;
    case ReplayWatch::Back::Menu:
        Pick(ReplayWatch::Choice::Menu);
        break;
    case ReplayWatch::Back::Exit:
        Pick(ReplayWatch::Choice::Leave);
        break;
    }
}

bool WatchOverlay::Press(engine::Vec2 windowPixel) {
    engine::UiElement* hit = engine::Input::ControlAt(windowPixel);
    if (hit == nullptr) {
        return false;
    }
    // Only the overlay's own buttons: the run's controls under it belong to the recording.
    for (engine::Transform* t = &hit->Object().GetTransform(); t != nullptr; t = t->Parent()) {
        if (&t->Object() == &Object()) {
            // The button has to sit on the hit object itself; a hit elsewhere in the overlay
            // returns false.
            if (engine::Button* button = hit->Object().GetComponent<engine::Button>()) {
                button->Click();
                return true;
            }
            return false;
        }
    }
    return false;
}

void WatchOverlay::ShowState() {
    if (engine::Label* caption = PauseCaption.Get()) {
        caption->text = paused ? engine::Tr("PLAY") : engine::Tr("PAUSE");
    }
    if (engine::Image* icon = PauseIcon.Get()) {
        icon->sprite = paused ? "art/icon_play.svg" : "art/icon_pause.svg";
    }
    if (engine::Label* caption = SpeedCaption.Get()) {
        caption->text = std::to_string(speed) + "x";
    }
}

} // namespace game
