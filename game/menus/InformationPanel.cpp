/*
 * Finds the message overlay through a singleton, sets its text and switches it on and off, doing
 * nothing when the wired object is not there.
 */
#include "game/menus/InformationPanel.hpp"

#include "engine/core/Singleton.hpp"
#include "engine/ui/Label.hpp"

namespace game {

InformationPanel* InformationPanel::Instance() {
    return engine::Singleton<InformationPanel>::Get();
}

void InformationPanel::SetInstance(InformationPanel* panel) {
    engine::Singleton<InformationPanel>::Set(panel);
}

// Works while the overlay is hidden too, since only the label is touched.
void InformationPanel::SetText(const std::string& text) {
    if (engine::Label* label = InfoText.Get()) {
        label->text = text;
    }
}

void InformationPanel::Show() {
    if (engine::GameObject* overlay = InfoPanel.Get()) {
        overlay->SetActive(true);
    }
}

void InformationPanel::Hide() {
    if (engine::GameObject* overlay = InfoPanel.Get()) {
        overlay->SetActive(false);
    }
}

} // namespace game
