// Two looks the player may ask for: calm motion (no bouncing panels, no blinking lamps) and the
// colour-safe art of the falling objects (a pattern of its own on each, besides its colours).

#include "tests/game/GameTestFixture.hpp"

#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "game/flow/Settings.hpp"
#include "game/objects/Blink.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

#include <filesystem>
#include <string>

namespace game::test {
namespace {

// Checks two settings by what they change in the objects the game builds: the image a falling
// object's sprite gets, the keys of an animator passed through CalmMotion, and the lamps of the
// level that carry a Blink. Each setting is switched before the thing it should affect is built or
// treated. The last test is the counterpart of the calm one: lamps do blink by default, so a count
// of zero there has meaning.
class CalmAndSafeLookTest : public GameTestFixture {
protected:
    // Builds a fresh object on each call, so the same template can be asked for its art before and
    // after the setting changes.
    std::string ArtOf(const engine::Template& made) {
        auto o = made();
        return o->GetComponent<engine::Sprite>()->image;
    }
    // Looks at root objects only; a Blink on a child would not be counted.
    int BlinkingLamps() {
        int count = 0;
        for (const auto& root : ActiveScene().Roots()) {
            count += root->GetComponent<Blink>() != nullptr ? 1 : 0;
        }
        return count;
    }
};

TEST_F(CalmAndSafeLookTest, TheColourSafeLookDrawsEachFallingObjectWithItsOwnPatternedArt) {
    StartGame();
    const std::string plain[] = {ArtOf(NormalBoxTemplate()), ArtOf(BombTemplate()),
                                 ArtOf(BonusItemTemplate())};
    // Pins one plain path exactly, so the comparison below starts from the known look.
    EXPECT_EQ(plain[1], "art/bomb.svg");
    Settings::SetColourSafe(true);
    const std::string safe[] = {ArtOf(NormalBoxTemplate()), ArtOf(BombTemplate()),
                                ArtOf(BonusItemTemplate())};
    for (int i = 0; i < 3; ++i) {
        // A different path alone could name a file that is not there, so the art is also looked up
        // among the assets.
        EXPECT_NE(safe[i], plain[i]);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(CRATEFALL_TEST_ASSETS) / safe[i]))
            << safe[i];
    }
}

TEST_F(CalmAndSafeLookTest, CalmMotionStopsTheLampsBlinkingAndThePanelsBouncing) {
    StartGame();
    engine::Animator calm;
    // Scales x and y alike. A key without opacity leaves fading out of it, which is how the zoom
    // below differs from the fade.
    const auto key = [](float t, float scale, std::optional<float> opacity) {
        return engine::AnimKey{.time = t,
                               .localPosition = std::nullopt,
                               .localScale = engine::Vec3{scale, scale, 1.0f},
                               .opacity = opacity};
    };
    calm.states = {{.name = "Appear",
                    .frames = {},
                    .frameSeconds = 1.0f,
                    .loop = false,
                    .keys = {key(0.0f, 0.6f, std::nullopt), key(0.2f, 1.04f, std::nullopt),
                             key(0.3f, 1.0f, std::nullopt)}},
                   {.name = "FadeOut",
                    .frames = {},
                    .frameSeconds = 1.0f,
                    .loop = false,
                    .keys = {key(0.0f, 1.0f, 1.0f), key(0.3f, 0.6f, 0.0f)}}};
    kit::CalmMotion(calm);
    EXPECT_EQ(calm.states[0].keys[0].localScale->x, 0.6f) << "left alone unless asked for";

    Settings::SetReducedMotion(true);
    kit::CalmMotion(calm);
    for (const engine::AnimKey& k : calm.states[0].keys) {
        EXPECT_EQ(k.localScale->x, 1.0f) << "a zoom shows its end at once";
    }
    // The resting size sits at opposite ends of the two states. Appear goes 0.6, 1.04, 1.0 and
    // takes its last scale; FadeOut goes from 1.0 to 0.6 and takes its first. Using the last key
    // for both would hold the fade at 0.6.
    for (const engine::AnimKey& k : calm.states[1].keys) {
        EXPECT_EQ(k.localScale->x, 1.0f) << "a fade holds still at its resting size";
    }
    EXPECT_EQ(calm.states[1].keys[1].opacity, 0.0f) << "and still fades";

    // The level is entered with calm motion already on, so its lamps are built under that setting.
    engine.GetInput().ClickControl(*FindInScene("PlayButton"));
    StepFrames(10);
    ASSERT_EQ(ActiveScene().Name(), "Game");
    EXPECT_EQ(BlinkingLamps(), 0);
}

TEST_F(CalmAndSafeLookTest, WithoutCalmMotionTheLampsBlink) {
    StartGame();
    engine.GetInput().ClickControl(*FindInScene("PlayButton"));
    StepFrames(10);
    ASSERT_EQ(ActiveScene().Name(), "Game");
    EXPECT_GT(BlinkingLamps(), 0);
}

} // namespace
} // namespace game::test
