#include "app/ReplaySession.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/store/Preferences.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace app {

namespace {

// Frames the menu may take before the recorded run must have begun.
constexpr unsigned long long StartFrames = 600;

} // namespace

std::string ReplaySummary(const game::ReplayData& replay, const game::ReplayDesk::Verdict& verdict) {
    const game::ReplayHeader& h = replay.header;
    double seconds = 0.0;
    for (const uint32_t bits : replay.frameBits) {
        seconds += static_cast<double>(engine::BitCast<float>(bits));
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "replay: level %s, character %s, %zu frames, %.0f s, score %s: ", h.levelScene.c_str(),
                  h.characterName.empty() ? "?" : h.characterName.c_str(), replay.frameBits.size(), seconds,
                  engine::Locale::FormatN0(verdict.score).c_str());
    std::string text = line;
    if (verdict.finished && !verdict.diverged) {
        return text + "verified";
    }
    std::snprintf(line, sizeof line, "diverged at frame %u (game time %.2f s): %s", verdict.frame,
                  verdict.gameSeconds,
                  verdict.reason.empty() ? "the run never began" : verdict.reason.c_str());
    return text + line;
}

namespace {

// The watcher's keys in a window; false once the watcher ends the playback.
struct Watch {
    bool paused = false;
    int speed = 1;
    bool Keys(const engine::Input& input, bool quit) {
        if (quit || input.WasPressed(engine::Key::Escape)) {
            return false;
        }
        if (input.WasPressed(engine::Key::Space) || input.WasPressed(engine::Key::P)) {
            paused = !paused;
        }
        if ((input.WasPressed(engine::Key::Right) || input.WasPressed(engine::Key::Up)) && speed < 8) {
            speed *= 2;
        }
        if ((input.WasPressed(engine::Key::Left) || input.WasPressed(engine::Key::Down)) && speed > 1) {
            speed /= 2;
        }
        return true;
    }
    // While paused (or after the end) the run must not move: the window's events are read here
    // instead of by a frame. False once the watcher ends the playback.
    bool WaitPaused(bool ended) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                return false;
            }
            if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0) {
                const SDL_Keycode key = ev.key.keysym.sym;
                if (key == SDLK_ESCAPE) {
                    return false;
                }
                if (!ended && (key == SDLK_SPACE || key == SDLK_p)) {
                    paused = false;
                }
            }
        }
        SDL_Delay(15);
        return true;
    }
};

} // namespace

game::ReplayDesk::Verdict PlayReplay(const game::ReplayData& replay, const std::string& locale,
                                     const PlaybackWindow* window) {
    engine::Locale::SetCurrent(locale);
    engine::Random::Seed(replay.header.seed); // the run itself starts from its recorded state
    // No ad network ever fills in a playback: the recording answers for them.
    sdk::adkit::AdSettings ads;
    ads.seed = replay.header.seed;
    sdk::adkit::AdSettings::Current() = ads;
    sdk::adkit::Chance::Reseed(ads.seed);
    sdk::gameservice::Registration games;
    try {
        games = sdk::gameservice::Registration::Load("sdk/games_registration.xml");
    } catch (const std::exception&) {
        // The games service then knows no achievements; the run does not need it.
    }
    sdk::gameservice::GamesService::Start(sdk::gameservice::ServiceStore::OpenInMemory(), std::move(games),
                                          sdk::gameservice::ServiceSettings());
    engine::Clock::StopAt(std::chrono::system_clock::time_point{});

    engine::EngineDef def; // an in-memory store: nothing of the player's is touched
    if (window != nullptr) {
        def.headless = false;
        def.windowWidth = window->width;
        def.windowHeight = window->height;
        def.fullscreen = window->fullscreen;
        def.renderer = window->renderer;
        def.rasterCache = engine::RasterCache::DefaultFolder();
        def.title = "Cratefall (replay)";
    }
    engine::Engine engine(std::move(def));
    engine.GetInput().replayOnly = true; // the watcher's clicks and keys must not change the run
    engine.Prefs().SetInt(game::CharacterSpawner::CurrentCharacterString, replay.header.character);
    game::ReplayDesk::Play(replay);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings settings;
    settings.level = replay.header.level;
    game::OpenStartupScene(engine.Scenes(), settings);

    bool pressed = false;
    unsigned long long frames = 0;
    const unsigned long long limit = replay.frameBits.size() + StartFrames;
    const bool watched = window != nullptr && !engine.Headless();
    Watch watch;
    bool watching = true;
    while (!game::ReplayDesk::PlaybackDone() && frames < limit && watching) {
        if (watched && watch.paused) {
            watching = watch.WaitPaused(false);
            continue;
        }
        const double seconds = game::ReplayDesk::NextFrameSeconds();
        if (watched && game::ReplayDesk::PlaybackFrame() + 1 >= replay.frameBits.size()) {
            // The last frame ends with the next run's level built: the window keeps the one before.
            engine.GetRenderer().SetDrawEveryFrame(false);
        }
        engine.StepFrame(seconds);
        ++frames;
        if (watched) {
            watching = watch.Keys(engine.GetInput(), engine.QuitRequested());
            if (frames % static_cast<unsigned long long>(watch.speed) == 0) {
                engine.WaitForNextFrame();
            }
        }
        engine::Clock::Advance(seconds);
        sdk::adkit::AdWorker::WaitIdle();
        sdk::gameservice::GamesService::WaitIdle();
        if (!pressed && game::MainMenu::Instance() != nullptr) {
            if (game::GameManager* gm = game::GameManager::Instance()) {
                pressed = true;
                gm->currentLevel = replay.header.level;
                gm->PlayGame();
            }
        }
    }
    const game::ReplayDesk::Verdict verdict = game::ReplayDesk::Playback();
    if (watched && watching) {
        std::printf("%s\n", ReplaySummary(replay, verdict).c_str());
        std::fflush(stdout);
        while (watch.WaitPaused(true)) {
        }
    }
    sdk::adkit::AdWorker::Shutdown();
    sdk::gameservice::GamesService::WaitIdle();
    sdk::gameservice::GamesService::Stop();
    game::ReplayDesk::Stop();
    return verdict;
}

int RunReplay(const Options& options) {
    game::ReplayData replay;
    std::string error;
    if (!game::ReplayFile::Load(options.replay, replay, error)) {
        std::fprintf(stderr, "cratefall: %s\n", error.c_str());
        return 2;
    }
    const auto levels = static_cast<int32_t>(game::Levels().size());
    if (replay.header.level < 0 || replay.header.level >= levels ||
        replay.header.levelScene != game::Levels()[static_cast<std::size_t>(replay.header.level)].sceneName) {
        std::fprintf(stderr, "cratefall: %s: the replay is of a level this game does not have\n",
                     options.replay.string().c_str());
        return 2;
    }
    PlaybackWindow window{options.width, options.height, options.fullscreen, options.renderer};
    const game::ReplayDesk::Verdict verdict =
        PlayReplay(replay, options.locale, options.headless ? nullptr : &window);
    if (options.headless || (!verdict.finished && !verdict.diverged)) {
        std::printf("%s\n", ReplaySummary(replay, verdict).c_str()); // a window says it when it ends
    }
    return verdict.finished && !verdict.diverged ? 0 : 1;
}

} // namespace app
