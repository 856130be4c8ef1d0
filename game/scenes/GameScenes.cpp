/*
 * Connects the scene builders to the engine's scene manager and opens menu screens by name.
 * Registration only stores functions; a scene is built when the manager calls its builder, and for
 * the menu, tutorial and levels that call first settles the language and number format. ShowScreen
 * works on the live main menu through its components and the panels' instances, so it does
 * something only once that menu exists.
 */
#include "game/scenes/GameScenes.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "game/ObjectNames.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/menus/CharacterDetails.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/menus/MainMenuAnimations.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Prefs.hpp"

#include <cstdio>
#include <map>
#include <string>

namespace game {

namespace {
// A language chosen in the settings shows from the next screen on: every scene is built in the
// language the stored preference names at that moment.
void FollowLanguagePreference() {
    engine::Translation::Follow(Prefs().GetString(GameManager::LANGUAGE));
    // Numbers read as the language shown does: German text groups 1.200, not 1,200. The system's own
    // locale stays whenever it speaks that language (de_AT for German, say), and comes back with it.
    const std::string shown = engine::Translation::Current();
    // A locale that matches no translation counts as English here. For example, in a German
    // environment with English chosen, de_DE matches de, not en, so the table sets en_US; back on
    // German, en_US no longer fits, and since German is the environment's language the table's
    // de_DE is not used.
    if (engine::Translation::Match(engine::Locale::Current()).value_or("en") == shown) {
        return;
    }
    static const std::map<std::string, std::string> usual = {
        {"en", "en_US"},    {"de", "de_DE"}, {"fr", "fr_FR"}, {"es", "es_ES"}, {"it", "it_IT"},
        {"pt_BR", "pt_BR"}, {"nl", "nl_NL"}, {"pl", "pl_PL"}, {"ru", "ru_RU"}};
    // A newly translated language needs an entry in this table too; without one the locale stays
    // as it was, unless the language is the environment's own.
    const auto found = usual.find(shown);
    if (shown == engine::Translation::FromEnvironment()) {
        engine::Locale::SetCurrent("");
    } else if (found != usual.end()) {
        engine::Locale::SetCurrent(found->second);
    }
}

// Both calls sit inside the returned function, so the preference is read at every build rather
// than once at registration.
template <class Build> engine::SceneManager::Builder InLanguage(Build build) {
    return [build](engine::Scene& scene) {
        FollowLanguagePreference();
        build(scene);
    };
}
} // namespace

void RegisterScenes(engine::SceneManager& scenes) {
    scenes.Register("MainMenu", InLanguage(BuildMainMenuScene));
    scenes.Register("Tutorial", InLanguage(BuildTutorialScene));
    for (const LevelDefinition& level : Levels()) {
        // The capture refers to the entry in the Levels table, which must outlive the registered
        // builder. A copy would not do: BuildLevelScene works out the level number from the
        // entry's address within that table.
        scenes.Register(level.sceneName,
                        InLanguage([&level](engine::Scene& scene) { BuildLevelScene(scene, level); }));
    }
}

void OpenStartupScene(engine::SceneManager& scenes, const SessionSettings& settings) {
    // The settings are copied into the builder, so it does not depend on the caller's object when
    // it runs.
    scenes.Register(StartupSceneName,
                    [settings](engine::Scene& scene) { BuildStartupScene(scene, settings); });
    scenes.OpenFirst(StartupSceneName);
}

std::vector<std::string> ScreenNames() {
    return {"menu", "levels", "characters", "unlock", "info", "loading", "settings"};
}

// True means that the menu is up and the name is known, not that a panel opened: a missing
// animation component or panel is passed over silently.
bool ShowScreen(const std::string& name) {
    MainMenu* menu = MainMenu::Instance();
    if (menu == nullptr) {
        return false;
    }
    MainMenuAnimations* anims = menu->Object().GetComponent<MainMenuAnimations>();
    const auto open = [anims](engine::Handle<engine::GameObject> panel, const char* trigger) {
        if (panel && anims != nullptr) {
            panel->SetActive(true);
            anims->SetTrigger(trigger);
        }
    };
    if (name == "menu") {
        return true;
    }
    if (name == "levels") {
        // The argument is evaluated before open can check anims, so the null test is needed here
        // as well.
        open(anims != nullptr ? anims->SelectLevelPanel : engine::Handle<engine::GameObject>(),
             "sSelectLevel");
        return true;
    }
    if (name == "characters" || name == "unlock") {
        open(anims != nullptr ? anims->SelectCharacterPanel : engine::Handle<engine::GameObject>(),
             "sSelectCharacter");
        if (name == "unlock") {
            // The question for the first character that costs gold, as a tap on its card asks it.
            engine::GameObject* box = anims != nullptr && anims->SelectCharacterPanel
                                          ? anims->SelectCharacterPanel->FindChild(ui::PanelBox)
                                          : nullptr;
            for (engine::Transform* child :
                 box != nullptr ? box->GetTransform().Children() : std::vector<engine::Transform*>{}) {
                const CharacterDetails* card = child->Object().GetComponent<CharacterDetails>();
                // Roster places count from 0: Sleepy and Penguin cost nothing, and Robot at place
                // 2 costs 600. A reordered roster may need another number here.
                if (card != nullptr && card->CharacterNumber == 2) {
                    const engine::Label* label = card->CharacterName.Get();
                    menu->ShowUnlockPanel(label != nullptr ? label->text : std::string(),
                                          card->CharacterNumber, true, card->Price, card->Locked.Get());
                }
            }
        }
        return true;
    }
    if (name == "info") {
        if (InformationPanel* info = InformationPanel::Instance()) {
            info->SetText(engine::Tr("not enough gold"));
            info->Show();
        }
        return true;
    }
    if (name == "settings") {
        if (SettingsPanel* settings = SettingsPanel::Instance()) {
            settings->Open();
        }
        return true;
    }
    if (name == "loading") {
        if (LoadingPanel* loading = LoadingPanel::Instance()) {
            loading->Show();
        }
        return true;
    }
    return false;
}

void PrintSessionSummary(const SessionSettings& settings) {
    if (!settings.autoplay) {
        return;
    }
    // Without an AutoPlayer instance nothing is printed, so this has to run while the player still
    // exists.
    if (const AutoPlayer* player = AutoPlayer::Instance()) {
        std::printf("%s\n", player->SummaryLine().c_str());
    }
}

} // namespace game
