/*
 * Steps through a list of slide objects by keeping one index and switching neighbours on and off.
 * Next moves the index on and, once it passes the end, hands over to SkippAll, which loads the
 * menu scene.
 */
#include "game/menus/TutorialManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/platform/Translation.hpp"

namespace game {

namespace {
// A slide index outside the list (a scene that starts at an odd index) touches nothing.
void SetActive(const std::vector<engine::Handle<engine::GameObject>>& slides, int32_t index, bool active) {
    if (index < 0 || static_cast<size_t>(index) >= slides.size()) {
        return;
    }
    if (engine::GameObject* o = slides[static_cast<size_t>(index)].Get()) {
        o->SetActive(active);
    }
}
} // namespace

void TutorialManager::Next() {
    ++currentImage;
    const auto slides = static_cast<int32_t>(Images.size());
    // With three slides, presses move the index to 1, then 2, where the label changes, and the
    // third press leaves. An empty list leaves on the first press.
    if (currentImage >= slides) {
        SkippAll();
        return;
    }
    SetActive(Images, currentImage, true);
    SetActive(Images, currentImage - 1, false);
    if (currentImage == slides - 1) {
        if (engine::Label* label = NextButtonText.Get()) {
            label->text = engine::Tr(PlayText);
        }
    }
}

void TutorialManager::SkippAll() {
    Scenes().LoadScene("MainMenu");
}

} // namespace game
