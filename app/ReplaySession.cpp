#include "app/ReplaySession.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/ReplayPlayback.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

namespace app {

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
    if (window == nullptr) {
        return game::ReplayPlayback::PlayHeadless(replay, locale);
    }
    engine::EngineDef def; // an in-memory store: nothing of the player's is touched
    def.headless = false;
    def.windowWidth = window->width;
    def.windowHeight = window->height;
    def.fullscreen = window->fullscreen;
    def.renderer = window->renderer;
    def.rasterCache = engine::RasterCache::DefaultFolder();
    def.title = "Cratefall (replay)";
    game::ReplayPlayback playback(replay, locale, std::move(def));
    engine::Engine& engine = playback.GetEngine();
    const bool watched = !engine.Headless();
    Watch watch;
    bool watching = true;
    while (playback.Running() && watching) {
        if (watched && watch.paused) {
            watching = watch.WaitPaused(false);
            continue;
        }
        if (watched && playback.LastFrameNext()) {
            // The last frame ends with the next run's level built: the window keeps the one before.
            engine.GetRenderer().SetDrawEveryFrame(false);
        }
        playback.Step();
        if (watched) {
            watching = watch.Keys(engine.GetInput(), engine.QuitRequested());
            if (playback.Frames() % static_cast<unsigned long long>(watch.speed) == 0) {
                engine.WaitForNextFrame();
            }
        }
    }
    const game::ReplayDesk::Verdict verdict = playback.Verdict();
    if (watched && watching) {
        std::printf("%s\n", ReplaySummary(replay, verdict).c_str());
        std::fflush(stdout);
        while (watch.WaitPaused(true)) {
        }
    }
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
