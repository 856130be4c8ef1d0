// Real frames of the real scenes, drawn with SDL's offscreen driver and the software renderer.
// Each picture is written next to the test binary (screenshots/) and checked for what it must show.

#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Locale.hpp"
#include "engine/Random.hpp"
#include "engine/Renderer.hpp"
#include "engine/Time.hpp"
#include "tests/sdk/StandInAds.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/AutoPlayer.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/scenes/GameScenes.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace game::test {
namespace {

struct Rgb {
    int r, g, b;
};

class Picture {
public:
    explicit Picture(const std::filesystem::path& file) : surface(IMG_Load(file.string().c_str())) {
        if (surface != nullptr) {
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
            SDL_FreeSurface(surface);
            surface = conv;
        }
    }
    ~Picture() { SDL_FreeSurface(surface); }
    bool Ok() const { return surface != nullptr; }
    int W() const { return surface->w; }
    int H() const { return surface->h; }
    Rgb At(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
    }
    /// Share of the pixels in a region (fractions of the picture) that match.
    double Share(double x0, double y0, double x1, double y1, const std::function<bool(Rgb)>& match) const {
        int hits = 0;
        int total = 0;
        for (int y = static_cast<int>(y0 * H()); y < static_cast<int>(y1 * H()); y += 3) {
            for (int x = static_cast<int>(x0 * W()); x < static_cast<int>(x1 * W()); x += 3) {
                hits += match(At(x, y)) ? 1 : 0;
                ++total;
            }
        }
        return total == 0 ? 0.0 : static_cast<double>(hits) / total;
    }

private:
    SDL_Surface* surface;
};

bool Sky(Rgb c) { return c.b > 200 && c.r < 200 && c.b > c.r + 30; }
bool Grass(Rgb c) { return c.g > 140 && c.g > c.r + 30 && c.g > c.b + 30; }
bool Dark(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 120; }

class ScreenshotTest : public ::testing::Test {
protected:
    static engine::EngineDef Def() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::EngineDef def;
        def.headless = false;
        def.fixedFrameTime = 1.0 / 60.0;
        return def;
    }
    ScreenshotTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        engine::Random::Seed(11);
    }
    void Start(bool autoplay) {
        engine.GetRenderer().SetDrawEveryFrame(false);  // each picture draws its own frame
        RegisterScenes(engine.Scenes());
        SessionSettings settings;
        settings.pressPlay = autoplay;
        settings.autoplay = autoplay;
        OpenStartupScene(engine.Scenes(), settings);
        engine.Step();
        engine.Step();
    }
    std::filesystem::path Shot(const std::string& name) {
        const auto dir = std::filesystem::current_path() / "screenshots";
        std::filesystem::create_directories(dir);
        const auto file = dir / (name + ".png");
        EXPECT_TRUE(engine.GetRenderer().SaveScreenshot(file));
        return file;
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine.Step();
        }
        return done();
    }
    engine::Engine engine;
    sdk::test::StandInAds networks{sdk::test::AlwaysServing()};  // a rewarded advertisement is always ready
};

TEST_F(ScreenshotTest, MainMenuShowsItsArtTitleAndPlayButton) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(false);
    Picture p(Shot("main_menu"));
    ASSERT_TRUE(p.Ok());
    EXPECT_EQ(p.W(), 1280);
    EXPECT_GT(p.Share(0.0, 0.0, 1.0, 0.3, Sky), 0.3) << "sky behind the title";
    EXPECT_GT(p.Share(0.0, 0.9, 1.0, 1.0, [](Rgb c) { return c.r > 120 && c.g < 120 && c.b < 90; }), 0.3)
        << "earth along the bottom";
    EXPECT_GT(p.Share(0.38, 0.72, 0.62, 0.86, Grass), 0.3) << "the green Play button";
    EXPECT_GT(p.Share(0.3, 0.1, 0.7, 0.3, [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 110; }), 0.05)
        << "the golden title lettering";
}

TEST_F(ScreenshotTest, ALevelInPlayTheDepositThePauseAndTheGameOverOffer) {
    if (engine.GetRenderer().Headless()) {
        GTEST_SKIP() << "no offscreen video driver here";
    }
    Start(true);
    ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 120));
    ASSERT_TRUE(StepUntil(
        [] {
            const CharacterController* c = CharacterController::Instance();
            return c != nullptr && c->GetTotalObjects() >= 3;
        },
        60 * 90));
    Picture play(Shot("level_in_play"));
    EXPECT_GT(play.Share(0.0, 0.0, 1.0, 0.5, Sky), 0.3);
    EXPECT_GT(play.Share(0.0, 0.75, 1.0, 0.82, Grass), 0.3) << "the grass line";
    EXPECT_GT(play.Share(0.67, 0.0, 0.83, 0.12, [](Rgb c) { return c.r > 180 && c.g < 90 && c.b < 100; }), 0.05)
        << "red hearts at the top";

    ASSERT_TRUE(StepUntil([] { return ChestButton::Instance() && ChestButton::Instance()->MovingObjects(); },
                          60 * 120));
    engine.Step();
    engine.Step();
    Shot("deposit_in_flight");

    // The pause button, as a finger presses it.
    AutoPlayer::Instance()->steer = false;
    engine::GameObject* pause = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Canvas") {
            for (engine::Transform* t : root->GetTransform().Children()) {
                if (t->Object().name == "PauseButton") {
                    pause = &t->Object();
                }
            }
        }
    }
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(StepUntil([] { return !ChestButton::Instance()->MovingObjects(); }, 600));
    engine.GetInput().ClickControl(*pause);
    engine.Step();
    ASSERT_EQ(GameManager::Instance()->GameState(), GameManager::PAUSE);
    Picture paused(Shot("pause_panel"));
    EXPECT_GT(paused.Share(0.4, 0.45, 0.6, 0.6, Grass), 0.3) << "the green Resume button";

    // Let the run end with a rewarded advertisement ready: the panel and the continue offer.
    GameManager::Instance()->Resume();
    GameManager::Instance()->RewardedImpressionsShown = 0;  // the autoplayer may have continued twice already
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance()->GameState() == GameManager::GAMEOVER; }, 60 * 180));
    for (int i = 0; i < 60; ++i) {
        engine.Step();  // a second of the countdown
    }
    Picture over(Shot("game_over_offer"));
    EXPECT_GT(over.Share(0.3, 0.3, 0.7, 0.7, [](Rgb c) { return c.b > c.r + 40; }), 0.3) << "the blue panel";
    EXPECT_GT(over.Share(0.8, 0.35, 0.95, 0.65, [](Rgb c) { return c.r > 200 && c.g > 150 && c.b < 100; }), 0.02)
        << "the countdown ring filling up";
    EXPECT_GT(over.Share(0.0, 0.0, 0.2, 0.2, Dark), 0.0);
}

} // namespace
} // namespace game::test
