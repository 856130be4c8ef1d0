#include "game/menus/MainMenuAnimations.hpp"

#include "engine/render/Animator.hpp"

namespace game {

namespace {
// The opening twin of a closing trigger and back: "hSelectLevel" <-> "sSelectLevel".
std::string Twin(const std::string& name) {
    if (name.size() > 1 && (name[0] == 'h' || name[0] == 's')) {
        return (name[0] == 'h' ? "s" : "h") + name.substr(1);
    }
    return {};
}
} // namespace

void MainMenuAnimations::SetTrigger(const std::string& name) {
    const std::string twin = Twin(name);
    for (const auto& handle : animators) {
        if (engine::Animator* animator = handle.Get()) {
            // A panel closed and opened again quickly must not replay the older of the two.
            if (!twin.empty()) {
                animator->ResetTrigger(twin);
            }
            animator->SetTrigger(name);
        }
    }
    if (name == "hSelectLevel" || name == "hSelectCharacter") {
        StartRoutine(HideLater(name));
    } else if (name == "sSelectLevel") {
        ++levelOpenings;
    } else if (name == "sSelectCharacter") {
        ++characterOpenings;
    }
}

engine::Routine MainMenuAnimations::HideLater(std::string name) {
    const bool level = name == "hSelectLevel";
    const int openedBefore = level ? levelOpenings : characterOpenings;
    co_await engine::WaitRealSeconds(1.0);
    // Opened again within the second: the panel stays.
    if ((level ? levelOpenings : characterOpenings) != openedBefore) {
        co_return;
    }
    const engine::Handle<engine::GameObject>& panel = level ? SelectLevelPanel : SelectCharacterPanel;
    if (engine::GameObject* p = panel.Get()) {
        p->SetActive(false);
    }
}

} // namespace game
