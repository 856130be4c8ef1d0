#pragma once
// Registers the game's scenes with the engine and opens the first one.

#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/render/ArtAhead.hpp"
#include "game/replay/ReplayWatch.hpp"

#include <cstdint>

#include <memory>
#include <string>
#include <vector>

namespace game {

/// How this run of the program is driven.
struct SessionSettings {
    bool pressPlay = false;                ///< press Play in the main menu as soon as it shows
    bool autoplay = false;                 ///< the built-in player plays the level
    std::string autoplaySkill = "average"; ///< how well: "novice", "average" or "expert"
    int level = -1; ///< the level number chosen on the command line, or -1 for the stored one
};

/// Registers every scene builder by its scene name.
void RegisterScenes(engine::SceneManager& scenes);
/// Opens the start-up scene, which opens the main menu.
void OpenStartupScene(engine::SceneManager& scenes, const SessionSettings& settings);
/// The art the start-up scene's first frame draws in a window of w x h pixels, at the size it is
/// drawn at: the menu's background (the tutorial's too).
std::vector<engine::ArtAhead> StartupArt(int windowW, int windowH);
/// The big art a level's first frame draws in a window of w x h pixels, at the size it is drawn at:
/// its background and ground (nothing for a number that is not a level).
std::vector<engine::ArtAhead> LevelArtAhead(int level, int windowW, int windowH);
/// The menu panels and screens --show can open for a picture.
std::vector<std::string> ScreenNames();
/// Opens a named panel or screen of the main menu as the player would reach it; false while the menu
/// is not up yet or for an unknown name.
bool ShowScreen(const std::string& name);
/// Builds the watcher's bar and the playback's own game-over panel over a run played back in `scene`;
/// the panel leads `back` and shows `finalScore`.
void BuildWatchOverlay(engine::Scene& scene, ReplayWatch::Back back, int64_t finalScore);
/// Writes the one-line summary of an autoplay run to stdout (nothing otherwise).
void PrintSessionSummary(const SessionSettings& settings);

} // namespace game
