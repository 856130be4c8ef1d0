#include "game/menus/LoadingPanel.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Image.hpp"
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

namespace {
void SetAlpha(engine::Color& color, float alpha) {
    if (color.a != alpha) {
        color.a = alpha; // only when it changes, so a still overlay stays still
    }
}
} // namespace

void LoadingPanel::OnUpdate() {
    const engine::GameObject* overlay = LoadingPan.Get();
    engine::Animator* a = animator.Get();
    if (overlay == nullptr || !overlay->ActiveSelf() || a == nullptr) {
        return;
    }
    engine::GameObject& box = a->Object();
    const engine::Image* boxImage = box.GetComponent<engine::Image>();
    if (boxImage == nullptr) {
        return;
    }
    if (!gathered) {
        gathered = true;
        // The dimming behind the box goes with it too.
        if (const engine::Image* shade = LoadingPan->GetComponent<engine::Image>(); shade != nullptr) {
            content.push_back({LoadingPan, shade->color.a, 1.0f});
        }
        std::vector<engine::GameObject*> open{&box};
        while (!open.empty()) {
            engine::GameObject* o = open.back();
            open.pop_back();
            for (const engine::Transform* child : o->GetTransform().Children()) {
                engine::GameObject& c = child->Object();
                open.push_back(&c);
                const engine::Image* image = c.GetComponent<engine::Image>();
                const engine::Label* label = c.GetComponent<engine::Label>();
                if (image != nullptr || label != nullptr) {
                    content.push_back({engine::Handle<engine::GameObject>(&c), image ? image->color.a : 1.0f,
                                       label ? label->color.a : 1.0f});
                }
            }
        }
    }
    const float alpha = boxImage->color.a;
    for (const Content& c : content) {
        engine::GameObject* o = c.object.Get();
        if (o == nullptr) {
            continue;
        }
        if (engine::Image* image = o->GetComponent<engine::Image>()) {
            SetAlpha(image->color, c.imageAlpha * alpha);
        }
        if (engine::Label* label = o->GetComponent<engine::Label>()) {
            SetAlpha(label->color, c.labelAlpha * alpha);
        }
    }
}

void LoadingPanel::SetProgress(float progress) {
    if (engine::Label* label = LoadingText.Get()) {
        label->text = engine::Locale::FormatGeneral(progress) + "%";
    }
}

} // namespace game
