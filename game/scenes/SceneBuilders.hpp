#pragma once
// The builders of every scene and template: what an editor would hold.

#include "engine/core/Scene.hpp"
#include "engine/core/Template.hpp"

#include <cstdint>
#include <vector>

namespace game {

class MainMenuSignIn;
class SettingsPanel;

struct SessionSettings;
class MissionsManager;

/// Name of the scene the program opens first.
inline constexpr const char* StartupSceneName = "Startup";

/// The persistent managers; opens the main menu once.
void BuildStartupScene(engine::Scene& scene, const SessionSettings& settings);
/// The main menu.
void BuildMainMenuScene(engine::Scene& scene);
/// The tutorial slideshow, "Tutorial".
void BuildTutorialScene(engine::Scene& scene);

/// The settings panel on `canvas` (hidden), drawn at `order` among the canvas's children, with the
/// SettingsPanel component that opens it.
SettingsPanel& BuildSettingsPanel(engine::GameObject& canvas, int order);

/// The loading and information overlays of a menu screen, on top of the rest of `canvas`.
void BuildOverlays(engine::GameObject& canvas);
/// The main menu's sign-in pieces on `canvas`: the sign-in request panel and the MainMenuSignIn component
/// that runs it and the menu's games-service buttons (needs BuildOverlays).
MainMenuSignIn& BuildSignInPieces(engine::GameObject& canvas);
/// Binds the menu's Sign In, Sign Out, Achievements and Leaderboard buttons to the sign-in piece.
void WireSignInButtons(MainMenuSignIn& signIn, engine::GameObject& in, engine::GameObject& out,
                       engine::GameObject& achievements, engine::GameObject& board);

/// The playable characters, in roster order: a character's number is its index.
std::vector<engine::Template> CharacterRoster();

/// What the menu shows of a character besides its template's tuning.
struct RosterCard {
    const char* name; ///< the name printed on its card
    const char* art;  ///< art file stem: art/char_<art>_<pose>.svg
    int64_t price;    ///< gold to unlock it (0 for the two free ones)
};
/// One card per character, in roster order.
std::vector<RosterCard> RosterCards();

/// The mission chain, one Mission object per mission under `holder`, wired into `manager`.
void BuildMissionChain(engine::GameObject& holder, MissionsManager& manager);

/// The rising text shown on caught objects and above the chest.
engine::Template FloatingTextTemplate();
/// The art of the three falling objects: the colour-safe look's when the player chose it.
const char* CrateArt();
const char* BombArt();
const char* BonusArt();
/// The three falling objects.
engine::Template NormalBoxTemplate();
engine::Template BombTemplate();
engine::Template BonusItemTemplate();

/// World layout shared by the level and its templates (world units).
namespace layout {
inline constexpr float CameraY = 0.2f;
inline constexpr float CameraHalfHeight = 3.2f;
inline constexpr float ViewHalfWidth = CameraHalfHeight * 16.0f / 9.0f;
/// In play, a landscape window shows only this half height of the world, so that the character and
/// the crates read at a phone's size; the picture then follows the character along the field.
inline constexpr float PlayZoomHalfHeight = 2.0f;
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
