#pragma once
// The builders of every scene and template: what an editor would hold.

#include "engine/Scene.hpp"
#include "engine/Template.hpp"

#include <vector>

namespace game {

struct SessionSettings;

/// Name of the scene the program opens first.
inline constexpr const char* StartupSceneName = "Startup";

/// The persistent managers; opens the main menu once.
void BuildStartupScene(engine::Scene& scene, const SessionSettings& settings);
/// The main menu.
void BuildMainMenuScene(engine::Scene& scene);
/// The level "Game", shown as "(Summer)".
void BuildSummerLevelScene(engine::Scene& scene);

/// The loading and information overlays of a menu screen, on top of the rest of `canvas`.
void BuildOverlays(engine::GameObject& canvas);
/// The main menu's sign-in pieces on `canvas`: Sign In / Sign Out, Achievements and Leaderboard buttons,
/// the sign-in request panel and the MainMenuSignIn component that runs them (needs BuildOverlays).
void BuildSignInPieces(engine::GameObject& canvas);

/// The playable characters, in roster order: a character's number is its index.
std::vector<engine::Template> CharacterRoster();

/// The rising text shown on caught objects and above the chest.
engine::Template FloatingTextTemplate();
/// The three falling objects.
engine::Template NormalBoxTemplate();
engine::Template BombTemplate();
engine::Template BonusItemTemplate();

/// World layout shared by the level and its templates (world units).
namespace layout {
inline constexpr float CameraY = 0.2f;
inline constexpr float CameraHalfHeight = 3.2f;
inline constexpr float ViewHalfWidth = CameraHalfHeight * 16.0f / 9.0f;
inline constexpr float GroundTop = -1.95f;
inline constexpr float CharacterY = -1.6f;
/// Characters and falling objects are drawn at this scale: a carried crate (4.5 local units
/// apart on the stack) is a third of a world unit.
inline constexpr float ObjectScale = 0.075f;
/// A character's art and its solid body are this wide in its local units; the body is the
/// narrower, so the side walls stand in by the difference to keep all of the art in view.
inline constexpr float CharacterArtWidth = 5.0f;
inline constexpr float CharacterBodyWidth = 3.4f;
inline constexpr float CharacterArtOverhang = (CharacterArtWidth - CharacterBodyWidth) * 0.5f * ObjectScale;
} // namespace layout

} // namespace game
