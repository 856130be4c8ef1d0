#include "game/menus/LoadingPanel.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Label.hpp"

namespace game {

namespace {
// The disappear animation fits in this wait; real time, so it also ends while the game is frozen.
constexpr double HideSeconds = 2.0;
} // namespace

LoadingPanel* LoadingPanel::Instance() {
    return engine::Singleton<LoadingPanel>::Get();
}

void LoadingPanel::SetInstance(LoadingPanel* panel) {
    engine::Singleton<LoadingPanel>::Set(panel);
}

void LoadingPanel::Show() {
    if (engine::GameObject* overlay = LoadingPan.Get()) {
        overlay->SetActive(true);
    }
    if (engine::Animator* a = animator.Get()) {
        // A hide set while the overlay was away (the menu hides it as it opens) would play at once
        // after the appear and leave a dimmed screen without its box; the hide's wait still runs.
        a->ResetTrigger("Hide");
        a->SetTrigger("Show");
    }
}

void LoadingPanel::Hide() {
    if (engine::Animator* a = animator.Get()) {
        a->SetTrigger("Hide");
    }
    // Each hide waits on its own; a show in between does not cancel an earlier wait.
    StartRoutine(HideAfterAnimation());
}

engine::Routine LoadingPanel::HideAfterAnimation() {
    co_await engine::WaitRealSeconds(HideSeconds);
    if (engine::GameObject* overlay = LoadingPan.Get()) {
        overlay->SetActive(false);
    }
}

void LoadingPanel::SetProgress(float progress) {
    if (engine::Label* label = LoadingText.Get()) {
        label->text = engine::Locale::FormatGeneral(progress) + "%";
    }
}

} // namespace game
