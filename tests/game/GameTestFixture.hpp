#pragma once
// Shared fixture of the game tests: the engine tests' fixture (a headless engine that counts
// exactly 1/60 s per frame, with an in-memory preferences store) in the en_US number format,
// with the pieces of a small level at hand and the real game a call away.

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/store/Preferences.hpp"
#include "game/scenes/GameScenes.hpp"
#include "tests/engine/EngineTestFixture.hpp"
#include "tests/game/SmallLevel.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace game::test {

class GameTestFixture : public engine::test::EngineTestFixture {
protected:
    GameTestFixture() { engine::Locale::SetCurrent("en_US"); }

    /// The program starts: every scene registered, the start-up scene opened with `settings`, then
    /// `frames` frames (after two the main menu is up).
    void StartGame(const SessionSettings& settings = {}, int frames = 2) {
        RegisterScenes(engine.Scenes());
        OpenStartupScene(engine.Scenes(), settings);
        StepFrames(frames);
    }

    /// The first object named `name` in the active scene (depth first, roots in order), or null.
    engine::GameObject* FindInScene(std::string_view name) {
        for (const auto& root : ActiveScene().Roots()) {
            if (engine::GameObject* found = root->FindInSubtree(name)) {
                return found;
            }
        }
        return nullptr;
    }
};

} // namespace game::test
