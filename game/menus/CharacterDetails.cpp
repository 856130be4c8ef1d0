/*
 * Fills one character card from its template and the saved progress, and handles its press.
 * OnStart sets the bars and hides the lock of a bought character; SelectThisCharacter later reads
 * that lock's active state to decide between choosing, asking to unlock and refusing.
 */
#include "game/menus/CharacterDetails.hpp"

#include "engine/platform/Translation.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/MainMenu.hpp"

#include <algorithm>

namespace game {

namespace {
void Fill(const engine::Handle<engine::Image>& image, float amount) {
    if (engine::Image* i = image.Get()) {
        i->fillAmount = std::clamp(amount, 0.0f, 1.0f);
    }
}
} // namespace

void CharacterDetails::OnStart() {
    CharacterSpawner* spawner = CharacterSpawner::Instance();
    if (const CharacterController* c =
            spawner != nullptr ? spawner->GetCharacterController(CharacterNumber) : nullptr) {
        Fill(LifeCapacityFillImage, static_cast<float>(c->GetLiftCapacity()) / 10.0f);
        // Maps 2 to 5 onto 0 to 1: a top speed of 3.5 fills half the bar, and Fill clamps what
        // falls outside.
        Fill(SpeedFillImage, (c->GetMaxSpeed() - 2.0f) / 3.0f);
    }
    // Characters 0 and 1 are free, so no purchase is looked up.
    if (CharacterNumber < 2) {
        return;
    }
    if (DataSaver::IsBought(DataSaver::LoadProgress(), CharacterNumber)) {
        if (engine::GameObject* lock = Locked.Get()) {
            lock->SetActive(false);
        }
    }
}

void CharacterDetails::SelectThisCharacter() {
    MainMenu* menu = MainMenu::Instance();
    engine::GameObject* lock = Locked.Get();
    if (CharacterNumber > 1 && lock != nullptr && lock->ActiveSelf()) {
        // Gold equal to the price is enough.
        if (DataSaver::LoadProgress().Gold < Price) {
            if (InformationPanel* info = InformationPanel::Instance()) {
                info->SetText(engine::Tr("not enough gold"));
                info->Show();
            }
            return;
        }
        if (menu != nullptr) {
            const engine::Label* name = CharacterName.Get();
            menu->ShowUnlockPanel(name != nullptr ? name->text : std::string(), CharacterNumber, true, Price,
                                  lock);
        }
        // The character is not chosen by this press, even when the unlock panel opens.
        return;
    }
    // SetCharacter takes no number, so it runs after the menu and the spawner have been given
    // theirs.
    if (menu != nullptr) {
        menu->SetCurrentCharacter(CharacterNumber);
    }
    if (CharacterSpawner* spawner = CharacterSpawner::Instance()) {
        spawner->SetCurrentCharacter(CharacterNumber);
    }
    if (menu != nullptr) {
        menu->SetCharacter();
    }
}

} // namespace game
