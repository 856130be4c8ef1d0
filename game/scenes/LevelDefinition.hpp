#pragma once
// What makes one level different from another: its art, palette, spawn line, tuning and the places
// of its chest, lamps and zones. One builder (BuildLevelScene) makes any level from its definition;
// the HUD, the controls and the panels are laid out once there and are the same in every level.

#include "engine/core/Math.hpp"
#include "engine/core/Scene.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace game {

struct LevelEntry;

/// The pictures of a level (paths below assets/).
struct LevelArt {
    const char* background = "";  ///< the whole view, 16:9
    const char* ground = "";      ///< the strip from the bottom of the view to the ground line
    const char* chestClosed = ""; ///< the chest, shut and open (the same outline, 160 x 130)
    const char* chestOpen = "";
    const char* lampPost = ""; ///< the post a lamp stands on
    const char* lampOn = "";   ///< the lamp lit and dark (it blinks during a run)
    const char* lampOff = "";
};

/// Where falling objects start: a random x on the line from `left` to `right` at `height` (world units).
struct SpawnLine {
    float left = -2.3f;
    float right = 2.3f;
    float height = 3.75f;
};

/// How a run on the level plays (world units, seconds).
struct LevelTuning {
    float fallSpeed = 0.3f;           ///< the spawner's base speed, also the first speed shown
    float secondsBetweenDrops = 3.0f; ///< the spawner's SpawnTimer
    /// The climb: the scores of the seven speed steps and what the steps add (see ObjectSpawner).
    std::array<int64_t, 7> stepScores{500, 1000, 1500, 3000, 8000, 12000, 20000};
    float firstStepBonus = 0.2f;
    float stepMultiplier = 2.0f;
    float stepAddition = 0.1f;
    float fastSecondsBetweenDrops = 0.9f; ///< the drop interval from the sixth step on
    float depositFlightSpeed = 8.0f;      ///< how fast deposited objects fly into the chest
    float continueOfferSeconds = 5.0f;    ///< the continue offer's countdown
};

/// A blinking lamp on a post, placed relative to the chest.
struct LampPlace {
    float offsetX = 0.0f;      ///< from the chest's centre
    float blinkSeconds = 0.5f; ///< time between switching on and off
};

/// A trigger strip on the ground that opens (or closes) the chest when the character walks in.
struct ChestZone {
    float offsetX = 0.0f; ///< centre, from the chest's centre
    float width = 1.0f;
};

/// One level: everything the builder needs that is not the same in every level.
struct LevelDefinition {
    const char* sceneName = "";   ///< name the scene is registered and loaded by
    const char* displayName = ""; ///< the level's name as the player knows it, e.g. "Summer"
    LevelArt art;
    engine::Color clearColor; ///< behind the background, seen only where it leaves a gap
    SpawnLine spawnLine;
    LevelTuning tuning;
    float chestX = 3.5f; ///< the chest's centre on the ground
    std::array<LampPlace, 2> lamps{LampPlace{-0.75f, 0.45f}, LampPlace{0.75f, 0.6f}};
    ChestZone openZone{-0.25f, 1.1f};
    ChestZone closeZone{-1.45f, 0.3f};
};

/// Every level in level-number order (0 "Game" shown as Summer, 1 Winter, 2 Autumn, 3 Dawn): the one list
/// that the menu, the game manager, the command line and the autoplayer know the levels by.
std::span<const LevelDefinition> Levels();
/// The levels as the game manager loads and names them.
std::vector<LevelEntry> LevelEntries();

/// Builds the scene of a level: world, chest, lamps, zones, HUD, controls, panels and spawner.
void BuildLevelScene(engine::Scene& scene, const LevelDefinition& level);

} // namespace game
