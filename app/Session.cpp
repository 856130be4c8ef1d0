#include "app/Session.hpp"

#include "app/FrameLoop.hpp"

#include "engine/Engine.hpp"
#include "engine/Input.hpp"
#include "engine/Locale.hpp"
#include "engine/Preferences.hpp"
#include "engine/Random.hpp"
#include "engine/Renderer.hpp"
#include "engine/Time.hpp"
#include "game/scenes/GameScenes.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace app {

namespace {
// What a run keeps between frames.
struct Run {
    Options options;
    std::unique_ptr<engine::Engine> engine;
    game::SessionSettings settings;
    std::chrono::steady_clock::time_point started;
    unsigned long long frames = 0;
    double simulatedSeconds = 0.0;
    int status = 0;

    // One frame; false once the run is over.
    bool Frame(bool simulated, bool offscreen) {
        if (engine->QuitRequested()) {
            return false;
        }
        engine->Step();
        ++frames;
        simulatedSeconds += engine->unscaledDeltaTime;
        if (options.frames > 0 && frames >= options.frames) {
            return false;
        }
        if (options.seconds > 0.0) {
            const double elapsed =
                simulated ? simulatedSeconds
                          : std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (elapsed >= options.seconds) {
                return false;
            }
        }
        if (offscreen && options.frames == 0 && options.seconds <= 0.0 && frames >= 2) {
            return false;  // a picture of the start: the first frames are enough
        }
        return !engine->QuitRequested();
    }
};
} // namespace

int RunSession(const Options& options) {
    const bool offscreen = !options.screenshot.empty();
    if (offscreen) {
        // A picture without a display: SDL's offscreen driver and no sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    engine::Locale::SetCurrent(options.locale);
    engine::Random::Seed(options.seed ? *options.seed
                                      : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));

    engine::EngineDef def;
    def.headless = options.headless;
    def.windowWidth = options.width;
    def.windowHeight = options.height;
    def.fullscreen = options.fullscreen;
    // Runs that stop by themselves are simulated at a steady 60 frames per second, as fast as possible;
    // --steady keeps that pace in a window too, so that a seeded run plays the same everywhere.
    const bool asFastAsPossible = options.headless || offscreen;
    const bool simulated = asFastAsPossible || options.steady;
    def.fixedFrameTime = simulated ? 1.0 / 60.0 : 0.0;
    def.preferences = engine::Preferences::OpenFile(options.dataDir / "preferences.db");
    // On the heap: in a browser the frames run after this function has returned.
    auto run = std::make_shared<Run>();
    run->options = options;
    run->engine = std::make_unique<engine::Engine>(std::move(def));
    engine::Engine& engine = *run->engine;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string chosen = driver != nullptr ? driver : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = !offscreen && (chosen == "offscreen" || chosen == "dummy") &&
                           (asked == nullptr || chosen != asked);
    if (!options.headless && (engine.Headless() || invisible)) {
        // The reason is already on stderr; a window that never appears would run for ever unseen.
        std::fprintf(stderr, "cratefall: nothing to draw on; try --headless --seconds N or --screenshot FILE\n");
        return 1;
    }
    if (offscreen) {
        engine.GetRenderer().SetDrawEveryFrame(false);  // only the picture at the end is drawn
    }

    game::RegisterScenes(engine.Scenes());
    run->settings.pressPlay = options.play;
    run->settings.autoplay = options.autoplay;
    game::OpenStartupScene(engine.Scenes(), run->settings);

    run->started = std::chrono::steady_clock::now();
    FrameLoop loop;
    loop.frame = [run, simulated, offscreen] { return run->Frame(simulated, offscreen); };
    if (!asFastAsPossible) {
        loop.wait = [run] { run->engine->WaitForNextFrame(); };
    }
    loop.done = [run, offscreen] {
        game::PrintSessionSummary(run->settings);
        if (offscreen && !run->engine->GetRenderer().SaveScreenshot(run->options.screenshot)) {
            run->status = 1;
        }
    };
    RunFrames(std::move(loop));
    return run->status;
}

} // namespace app
