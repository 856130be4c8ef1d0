// The art the menu makes ahead for a level is the art that level's first frame draws, at the very
// sizes it draws it at: anything else would be rasterised twice and waste the disk cache.

#include "engine/core/Engine.hpp"
#include "engine/platform/Assets.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <span>
#include <unistd.h>
#include <vector>

namespace game::test {
namespace {

TEST(LevelArtAheadTest, EachLevelDrawsTheArtMadeAheadForItAtItsSize) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("cratefall-level-ahead-" + std::to_string(getpid()));
    for (int level = 0; level < 4; ++level) {
        std::filesystem::remove_all(folder);
        {
            engine::EngineDef def;
            def.headless = false;
            def.windowWidth = 800;
            def.windowHeight = 450;
            def.fixedFrameTime = 1.0 / 60.0;
            def.rasterCache = folder;
            engine::Engine engine(std::move(def));
            if (engine.GetRenderer().Headless()) {
                GTEST_SKIP() << "no offscreen video driver here";
            }
            engine::Random::Seed(1);
            RegisterScenes(engine.Scenes());
            SessionSettings settings;
            settings.level = level;
            OpenStartupScene(engine.Scenes(), settings);
            engine.Step();
            GameManager::Instance()->PlayGame();
            for (int i = 0; i < 600 && CharacterController::Instance() == nullptr; ++i) {
                engine.Step();
            }
            ASSERT_NE(CharacterController::Instance(), nullptr) << "level " << level;
        } // the engine waits for the rasters it still writes
        const engine::RasterCache disk(folder);
        // The first pair is the closer picture a level opens in; the second, the design view's
        // height a tall stack widens it to, is at other sizes.
        const std::vector<engine::ArtAhead> ahead = LevelArtAhead(level, 800, 450);
        ASSERT_EQ(ahead.size(), 4u);
        EXPECT_NE(ahead[0].w, ahead[2].w);
        for (const engine::ArtAhead& art : std::span(ahead).first(2)) {
            const uint64_t source = engine::RasterCache::HashSource(engine::Assets::ReadText(art.asset));
            EXPECT_TRUE(disk.Has(source, art.w, art.h))
                << "level " << level << ": " << art.asset << " at " << art.w << " x " << art.h;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace game::test
