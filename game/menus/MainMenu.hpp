#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/platform/Translation.hpp"

#include "engine/core/Routine.hpp"
#include "engine/render/ArtAhead.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Label;
} // namespace engine

namespace game {

/// The main menu: the gold balance, the current mission, the chosen level and character, the unlock
/// question, and the buttons that start a run, the tutorial and the games-service screens. One per
/// menu scene; it owns none of the objects it is wired to.
class MainMenu final : public engine::Component {
public:
    /// Preferences key of the chosen level.
    static constexpr const char* CURRENTLEVEL = "CurrentLevel";
    /// What the mission area says once every mission is done.
    static constexpr const char* AllMissionsDone = engine::TrLater("All missions done!");

    /// The live menu, or null (cached; found again after a scene load).
    static MainMenu* Instance();
    static void SetInstance(MainMenu* menu);

    std::vector<engine::Handle<engine::Label>> PlayButtonText;          ///< every label that names the level
    std::vector<engine::Handle<engine::GameObject>> SelectedLevelImage; ///< element i marks level i
    std::vector<engine::Handle<engine::GameObject>> SelectedCharacterImage; ///< element i marks character i
    engine::Handle<engine::GameObject> WatchBestButton; ///< plays the chosen level's best run back
    engine::Handle<engine::Label> GoldText;             ///< the gold balance
    engine::Handle<engine::Label> DailyText; ///< what today's daily run pays, or that it was played
    engine::Handle<engine::Label> MissionDescriptionText; ///< the current mission
    engine::Handle<engine::Label> MissionRewardText;      ///< its reward
    engine::Handle<engine::GameObject> UnlockPanel;       ///< the unlock question
    engine::Handle<engine::Label> UnlockPanelText;        ///< its text

    int32_t currentCharacter = 0;              ///< the menu's copy of the chosen character
    int64_t Price = 0;                         ///< price of the unlock awaiting confirmation
    engine::Handle<engine::GameObject> Locked; ///< lock marker of the card awaiting confirmation
    bool IsCharacterToUnlock = false;          ///< an unlock awaits confirmation
    int32_t ItemToUnlock = 0;                  ///< the character it would unlock

    /// Shows the balance and the mission, sets up the sign-in buttons, gives the ads a chance and
    /// removes the loading overlay.
    void OnCreated() override;
    /// Restores the chosen level (a stored one that is not a level reads as 0) and character.
    void OnStart() override;
    /// Seconds after the menu starts at which the chosen level's art is made ahead.
    static constexpr double PrepareLevelArtAfter = 0.5;

    /// Level buttons: chooses and stores a level.
    void SelectLevel(int32_t level);
    /// Keeps a character number; nothing else.
    void SetCurrentCharacter(int32_t character) { currentCharacter = character; }
    /// Shows the chosen level on every play label and its marker only.
    void SetLevel();
    /// Watch button: plays the chosen level's best run back, then comes back to the menu.
    void WatchBest();
    /// Reads the chosen character (one that is not unlocked plays character 0) and shows its marker only.
    void SetCharacter();
    /// Asks whether to unlock an item; the question holds one pending unlock at a time.
    void ShowUnlockPanel(const std::string& itemname, int32_t itemToUnlock, bool isCharacter, int64_t price,
                         engine::GameObject* locked);
    /// Confirm button: pays for the pending unlock (once; the balance is tested again), stores it, shows
    /// the card unlocked and closes the question. Not enough gold by now tells the player instead.
    void UnlockItem();
    /// Cancel button: forgets the pending unlock and closes the question.
    void CancelUnlock();
    /// Refreshes the balance label from the saved record.
    void ShowGold();

    void PlayGame();
    /// Daily button: today's daily challenge.
    void PlayDaily();
    void Tutorial();
    /// The settings' Language row: stores `language` ("" follows the system, else one of
    /// engine::Translation::Languages()) and builds the menu again in it at the next frame. A language the
    /// game does not speak changes nothing; answers whether it was taken.
    bool ChangeLanguage(const std::string& language);
    // The games-service buttons, the sign-in request and its wait are MainMenuSignIn's, beside the menu.

    /// The big art a level's first frame draws in a window of w x h pixels (set by the scene
    /// builder); made ahead into the disk cache while the menu is up.
    std::function<std::vector<engine::ArtAhead>(int level, int windowW, int windowH)> LevelArt;
    /// Panels whose art is made ahead into the disk cache while the menu is up (set by the builder).
    std::vector<engine::Handle<engine::GameObject>> PanelsToPrepare;

private:
    void CelebrateGold();
    void ShowDaily();
    void ShowMission();
    void CloseUnlockPanel();
    engine::Routine PrepareLevelArt();
    void PrepareLevelArtNow();
    void PreparePanelArt();
};

} // namespace game
