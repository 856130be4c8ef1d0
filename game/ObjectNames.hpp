#pragma once
// Names of the UI objects that the scene builders make and that the built-in player and the tests find
// them by, as a player finds a button by its place. Every part of the game may read them: rename one
// here and every part follows.

namespace game::ui {

// In a level: the controls, the panels over the play and the continue offer.
inline constexpr const char* MoveLeftButton = "MoveLeftButton";
inline constexpr const char* MoveRightButton = "MoveRightButton";
inline constexpr const char* DepositButton = "DepositButton";
/// Holds the deposited objects while they fly into the chest.
inline constexpr const char* DepositGrid = "Grid";
inline constexpr const char* PlayAgainButton = "PlayAgainButton";
/// Back to the main menu, on the pause and game-over panels.
inline constexpr const char* MenuButton = "MenuButton";
/// Plays the run just lost back, on the game-over panel.
inline constexpr const char* WatchReplayButton = "WatchReplayButton";
inline constexpr const char* MissionCompletePanel = "MissionCompletePanel";
inline constexpr const char* WatchButton = "WatchButton";
inline constexpr const char* NoThanksButton = "NoThanksButton";

// On the main menu.
inline constexpr const char* PlayButton = "PlayButton";
/// Plays the chosen level's best run back; shown only when there is one.
inline constexpr const char* WatchBestButton = "WatchBestButton";
inline constexpr const char* GoldText = "GoldText";
/// The current mission's text.
inline constexpr const char* MissionDescription = "Description";
inline constexpr const char* CharacterButton = "CharacterButton";
inline constexpr const char* SelectCharacterPanel = "SelectCharacterPanel";
/// A character's card is this followed by the character's name ("CardSleepy").
inline constexpr const char* CharacterCard = "Card";
/// The parts of a character's card: its name, its lock and the lock's price.
inline constexpr const char* CardName = "Name";
inline constexpr const char* CardLock = "Locked";
inline constexpr const char* CardPrice = "Amount";
/// Confirms the unlock of a character.
inline constexpr const char* ConfirmButton = "ConfirmButton";
inline constexpr const char* SignInButton = "SignInButton";
inline constexpr const char* SignOutButton = "SignOutButton";
inline constexpr const char* InformationOverlay = "InformationOverlay";

// On every panel.
/// The framed box in the middle of a panel, holding its content.
inline constexpr const char* PanelBox = "Box";
/// The settings panel (main menu and pause panel) and the buttons that open it.
inline constexpr const char* SettingsPanel = "SettingsPanel";
inline constexpr const char* SettingsButton = "SettingsButton";
/// The main menu's Quit button and its question.
inline constexpr const char* QuitButton = "QuitButton";
inline constexpr const char* QuitPanel = "QuitPanel";
/// Closes a menu panel or the information overlay.
inline constexpr const char* CloseButton = "CloseButton";

} // namespace game::ui
