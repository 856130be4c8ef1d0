#include "game/scenes/LevelDefinition.hpp"

#include "engine/platform/Translation.hpp"
#include "game/flow/GameManager.hpp"

namespace game {

namespace {

// Every level plays alike: the same drops, speeds and chest, so a score (and the high score they
// share) means the same on each, and the autoplayer's balance holds on all four. The levels differ
// in how they look, and their lamps in how they blink.
constexpr SpawnLine Drops{.left = -2.3f, .right = 2.3f, .height = 3.75f};
// The climb: an average run reaches a step about every 27 s over its first three minutes, each one a
// little faster, and the drops come closer together only once, late and by a quarter, so lives are
// lost all along the climb instead of against one wall where the interval halves.
constexpr LevelTuning Tuning{.fallSpeed = 1.0f,
                             .secondsBetweenDrops = 1.45f,
                             .stepScores = {1500, 6000, 14000, 24000, 36000, 50000, 68000},
                             .firstStepBonus = 0.1f,
                             .stepMultiplier = 2.0f,
                             .stepAddition = 0.2f,
                             .fastSecondsBetweenDrops = 1.05f,
                             .depositFlightSpeed = 8.0f,
                             .continueOfferSeconds = 5.0f};

constexpr LevelDefinition Definitions[] = {
    {
        .sceneName = "Game",
        .displayName = engine::TrLater("Summer"),
        .art = {.background = "art/background_summer.svg",
                .ground = "art/ground_summer.svg",
                .chestClosed = "art/chest_closed.svg",
                .chestOpen = "art/chest_open.svg",
                .lampPost = "art/wall_post.svg",
                .lampOn = "art/lamp.svg",
                .lampOff = "art/lamp_off.svg"},
        .clearColor = {0.6f, 0.85f, 1.0f, 1.0f},
        .spawnLine = Drops,
        .tuning = Tuning,
        .chestX = 3.5f,
        .lamps = {LampPlace{-0.75f, 0.45f}, LampPlace{0.75f, 0.6f}},
        .openZone = {-0.25f, 1.1f},
        .closeZone = {-1.45f, 0.3f},
    },
    {
        .sceneName = "Winter",
        .displayName = engine::TrLater("Winter"),
        .art = {.background = "art/background_winter.svg",
                .ground = "art/ground_winter.svg",
                .chestClosed = "art/chest_closed_winter.svg",
                .chestOpen = "art/chest_open_winter.svg",
                .lampPost = "art/lamp_post_winter.svg",
                .lampOn = "art/lamp_winter.svg",
                .lampOff = "art/lamp_off.svg"},
        .clearColor = {0.78f, 0.9f, 0.98f, 1.0f},
        .spawnLine = Drops,
        .tuning = Tuning,
        .chestX = 3.5f,
        .lamps = {LampPlace{-0.75f, 0.7f}, LampPlace{0.75f, 0.9f}},
        .openZone = {-0.25f, 1.1f},
        .closeZone = {-1.45f, 0.3f},
    },
    {
        .sceneName = "Autumn",
        .displayName = engine::TrLater("Autumn"),
        .art = {.background = "art/background_autumn.svg",
                .ground = "art/ground_autumn.svg",
                .chestClosed = "art/chest_closed_autumn.svg",
                .chestOpen = "art/chest_open_autumn.svg",
                .lampPost = "art/lamp_post_autumn.svg",
                .lampOn = "art/lamp_autumn.svg",
                .lampOff = "art/lamp_off.svg"},
        .clearColor = {1.0f, 0.8f, 0.52f, 1.0f},
        .spawnLine = Drops,
        .tuning = Tuning,
        .chestX = 3.5f,
        .lamps = {LampPlace{-0.75f, 0.5f}, LampPlace{0.75f, 0.65f}},
        .openZone = {-0.25f, 1.1f},
        .closeZone = {-1.45f, 0.3f},
    },
    {
        .sceneName = "Dawn",
        .displayName = engine::TrLater("Dawn"),
        .art = {.background = "art/background_dawn.svg",
                .ground = "art/ground_dawn.svg",
                .chestClosed = "art/chest_closed_dawn.svg",
                .chestOpen = "art/chest_open_dawn.svg",
                .lampPost = "art/lamp_post_dawn.svg",
                .lampOn = "art/lamp_dawn.svg",
                .lampOff = "art/lamp_off.svg"},
        .clearColor = {0.62f, 0.5f, 0.82f, 1.0f},
        .spawnLine = Drops,
        .tuning = Tuning,
        .chestX = 3.5f,
        .lamps = {LampPlace{-0.75f, 0.4f}, LampPlace{0.75f, 0.55f}},
        .openZone = {-0.25f, 1.1f},
        .closeZone = {-1.45f, 0.3f},
    },
};

} // namespace

std::span<const LevelDefinition> Levels() {
    return Definitions;
}

std::vector<LevelEntry> LevelEntries() {
    std::vector<LevelEntry> entries;
    for (const LevelDefinition& level : Levels()) {
        entries.push_back({level.sceneName, level.displayName});
    }
    return entries;
}

} // namespace game
