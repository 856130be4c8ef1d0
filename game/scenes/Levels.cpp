#include "game/scenes/LevelDefinition.hpp"

namespace game {

namespace {

// Every level plays alike: the same drops, speeds and chest, so a score means the same on each.
// The levels differ in how they look.
constexpr SpawnLine Drops{.left = -2.3f, .right = 2.3f, .height = 3.75f};
constexpr LevelTuning Tuning{
    .fallSpeed = 0.3f, .secondsBetweenDrops = 3.0f, .depositFlightSpeed = 8.0f, .continueOfferSeconds = 5.0f};

constexpr LevelDefinition Definitions[] = {
    {
        .sceneName = "Game",
        .displayName = "Summer",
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
};

} // namespace

std::span<const LevelDefinition> Levels() { return Definitions; }

} // namespace game
