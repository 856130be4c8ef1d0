/*
 * Plays a recorded run back and reports whether it went the same way again. RunReplay loads and
 * checks the file, PlayReplay runs it headless or through a Watcher, and the verdict becomes both
 * the printed summary and the exit status. In a window, input travels from SDL's event filter into
 * a locked list, which each Frame empties into calls on the overlay; the overlay's pause, speed
 * and pick then decide how far the run advances. Finish comes after the last Frame, because a
 * verdict needs the run played to its end even when the watcher leaves early.
 */
#include "app/ReplaySession.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Math.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "game/flow/Settings.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/ReplayPlayback.hpp"
#include "game/replay/WatchOverlay.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace app {

// The length of the run is the sum of its frame times, which are stored as the bit patterns of
// floats and turned back one by one. Both halves of the line are cut to the buffer's size if a
// name or reason is very long.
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
    // Copied out here because the buffer is written again below for the diverged case.
    std::string text = line;
    // Both flags count: a run that stopped early without diverging is not verified either, and
    // falls through to the message below.
    if (verdict.finished && !verdict.diverged) {
        return text + "verified";
    }
    std::snprintf(line, sizeof line, "diverged at frame %u (game time %.2f s): %s", verdict.frame,
                  verdict.gameSeconds,
                  verdict.reason.empty() ? "the run never began" : verdict.reason.c_str());
    return text + line;
}

Watcher::Watcher(game::ReplayData watched, const std::string& locale, const PlaybackWindow* window,
                 game::ReplayWatch::Back back, const std::string& language)
    : replay(std::move(watched)) {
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
    // The game's engine, and with it its language, ended for the playback's: the playback's own store is
    // a fresh one, so it is told the player's choice, which each of its screens follows.
    engine::Translation::Start(locale);
    // Built from the member, not from `watched`, which is already moved from. The playback keeps a
    // reference, so the member has to outlive it.
    playback = std::make_unique<game::ReplayPlayback>(replay, locale, std::move(def));
    playback->GetEngine().Prefs().SetString(game::Settings::LANGUAGE, language);
    engine::Translation::Follow(language);
    shown = !playback->GetEngine().Headless();
    const int64_t score = replay.finalScore;
    game::ReplayDesk::DressPlayback(
        [back, score](engine::Scene& scene) { game::BuildWatchOverlay(scene, back, score); });
    // Taken after the engine is built, so that the time spent on setup does not count as lateness
    // in the first frame's pacing.
    frameStart = SDL_GetTicks64();
    if (shown) {
        // SDL holds a bare pointer to this object from here on, so it must stay at its address
        // until the destructor takes the filter away.
        SDL_SetEventFilter(&Watcher::TakeEvent, this);
    }
}

Watcher::~Watcher() {
    if (shown) {
        // The filter goes first: an event arriving while the playback is torn down would otherwise
        // still be handed to this object.
        SDL_SetEventFilter(nullptr, nullptr);
    }
    playback.reset();
}

// SDL calls this for each event before queueing it: 0 drops the event from the queue, 1 lets it
// through. The call may come from another thread than the one running frames, hence the lock
// around the list.
int Watcher::TakeEvent(void* watcher, SDL_Event* event) {
    auto* self = static_cast<Watcher*>(watcher);
    switch (event->type) {
    case SDL_QUIT:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_TEXTINPUT: {
        const std::lock_guard<std::mutex> lock(self->eventsLock);
        self->events.push_back(*event);
        return 0; // the watcher's alone
    }
    case SDL_WINDOWEVENT:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: {
        const std::lock_guard<std::mutex> lock(self->eventsLock);
        self->events.push_back(*event);
        return 1; // the window's own size and exposure concern the engine as well
    }
    default:
        return 1;
    }
}

game::ReplayWatch::Choice Watcher::Picked() const {
    const game::WatchOverlay* overlay = game::WatchOverlay::Instance.Get();
    if (overlay == nullptr || !overlay->Picked()) {
        return game::ReplayWatch::Choice::Leave;
    }
    return *overlay->Picked();
}

// Turns the events kept since the last shown frame into calls on the overlay. Pumping happens
// before the lock is taken, since it runs TakeEvent on this thread and that locks the same
// non-recursive mutex.
void Watcher::ReadWatcher() {
    if (!shown) {
        return;
    }
    engine::Engine& engine = playback->GetEngine();
    engine::Renderer& renderer = engine.GetRenderer();
    game::WatchOverlay* overlay = game::WatchOverlay::Instance.Get();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // the filter kept what the watcher needs
    std::vector<SDL_Event> taken;
    {
        const std::lock_guard<std::mutex> lock(eventsLock);
        // Swapping empties the shared list in one short step, so the lock is not held while the
        // events are handled.
        taken.swap(events);
    }
    for (const SDL_Event& ev : taken) {
        // Pointer movement and key releases change nothing on the bar, so they must not ask for a
        // redraw.
        if (ev.type == SDL_MOUSEMOTION || ev.type == SDL_FINGERMOTION || ev.type == SDL_KEYUP) {
            continue;
        }
        redraw = true;
        switch (ev.type) {
        case SDL_QUIT:
            closed = true;
            break;
        case SDL_WINDOWEVENT:
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            renderer.FollowOutputSize();
            renderer.Invalidate();
            break;
        case SDL_KEYDOWN: {
            // A held key sends repeats; without this check, holding P would flip the pause on and
            // off.
            if (ev.key.repeat != 0 || overlay == nullptr) {
                break;
            }
            const SDL_Keycode key = ev.key.keysym.sym;
            if (key == SDLK_ESCAPE) {
                overlay->Leave();
            } else if (key == SDLK_SPACE || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                overlay->Confirm();
            } else if (key == SDLK_p) {
                overlay->TogglePause();
            } else if (key == SDLK_RIGHT || key == SDLK_UP) {
                overlay->Faster();
            } else if (key == SDLK_LEFT || key == SDLK_DOWN) {
                overlay->Slower();
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            // SDL can also report a touch as a mouse click. The finger event below already presses
            // the overlay, so the copy is skipped, or one tap would count twice.
            if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID ||
                overlay == nullptr) {
                break;
            }
            int ww = 1;
            int wh = 1;
            SDL_GetWindowSize(renderer.Window(), &ww, &wh);
            // Clicks come in window units, the overlay works in the renderer's pixels. With a
            // window 1280 wide and a renderer 2560 wide, a click at x 640 presses at 1280. The
            // floor of 1 keeps a zero-sized window from dividing by zero.
            overlay->Press({static_cast<float>(ev.button.x) * static_cast<float>(renderer.Width()) /
                                static_cast<float>(std::max(ww, 1)),
                            static_cast<float>(ev.button.y) * static_cast<float>(renderer.Height()) /
                                static_cast<float>(std::max(wh, 1))});
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            if (overlay != nullptr) {
                switch (ev.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    overlay->Confirm();
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    overlay->TogglePause();
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                    overlay->Leave();
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    overlay->Faster();
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    overlay->Slower();
                    break;
                default:
                    break;
                }
            }
            break;
        case SDL_FINGERDOWN:
            if (overlay != nullptr) {
                // Finger positions are fractions of the window from 0 to 1, so the renderer's size
                // alone scales them: 0.5 of 2560 is 1280.
                overlay->Press({ev.tfinger.x * static_cast<float>(renderer.Width()),
                                ev.tfinger.y * static_cast<float>(renderer.Height())});
            }
            break;
        default:
            break;
        }
    }
}

void Watcher::Play() {
    game::WatchOverlay* overlay = game::WatchOverlay::Instance.Get();
    if (overlay != nullptr && (overlay->Paused() || overlay->Ended())) {
        return;
    }
    const int speed = overlay != nullptr ? overlay->Speed() : 1;
    // A shown frame's worth of the run at the chosen speed: runs recorded at any frame rate keep
    // their pace on this screen.
    double played = 0.0;
    int steps = 0;
    do {
        if (!playback->Running() || playback->LastFrameNext()) {
            // The last frame leaves the level (its click built the next one): the run's own game over
            // stays on screen, under the playback's panel.
            if (overlay != nullptr) {
                overlay->ShowEnd();
                redraw = true;
            }
            return;
        }
        // Read before the step, which moves the run on to the following frame.
        const double seconds = game::ReplayDesk::NextFrameSeconds();
        playback->Step();
        played += seconds / speed;
        ++steps;
    } while (shown ? played < 1.0 / 60.0 - 1e-6 : steps < speed); // unshown: one frame times the speed
}

bool Watcher::Frame() {
    ReadWatcher();
    const game::WatchOverlay* overlay = game::WatchOverlay::Instance.Get();
    // Checked right after the input is read, so that leaving takes effect before the run moves
    // again.
    if (closed || (overlay != nullptr && overlay->Picked())) {
        return false;
    }
    if (overlay == nullptr && !playback->Running()) {
        return false; // the run never began: nothing to watch
    }
    Play();
    if (shown) {
        if (redraw) {
            // The bar or the panel changed (the run may stand still: paused or over).
            engine::Renderer& renderer = playback->GetEngine().GetRenderer();
            renderer.Invalidate();
            renderer.Render();
            redraw = false;
        }
#ifndef __EMSCRIPTEN__ // a browser paces its frames itself, and a wait there would hold the page
        constexpr unsigned long long LongestWait = 100; // milliseconds a shown frame waits at most
        // Paced by the recorded frames played; a paused playback looks at its input 60 times a second.
        const unsigned long long now = SDL_GetTicks64();
        const unsigned long long due = frameStart + 16;
        if (due > now) {
            SDL_Delay(static_cast<Uint32>(std::min(due - now, LongestWait)));
        }
        // The next frame is timed from when this one was due, so a small delay is made up by
        // shorter waits. The debt is capped at 100 ms: if the frame was due at 1016 and it is now
        // 1500, counting resumes from 1400, not 1016.
        frameStart = std::max(due, SDL_GetTicks64() - LongestWait);
#endif
    }
    return true;
}

// Steps the run directly, past the overlay, so a pause or the end panel does not hold it up. This
// also plays the last frame, which Play holds back. Drawing every frame is switched off first, as
// nobody watches these.
game::ReplayDesk::Verdict Watcher::Finish() {
    playback->GetEngine().GetRenderer().SetDrawEveryFrame(false);
    while (playback->Running()) {
        playback->Step();
    }
    return playback->Verdict();
}

game::ReplayDesk::Verdict PlayReplay(const game::ReplayData& replay, const std::string& locale,
                                     const PlaybackWindow* window) {
    if (window == nullptr) {
        return game::ReplayPlayback::PlayHeadless(replay, locale);
    }
    // The watcher works on its own copy of the replay; the caller's stays untouched.
    Watcher watcher(replay, locale, window, game::ReplayWatch::Back::Exit);
    while (watcher.Frame()) {
    }
    return watcher.Finish();
}

int RunReplay(const Options& options) {
    game::ReplayData replay;
    std::string error;
    if (!game::ReplayFile::Load(options.replay, replay, error)) {
        std::fprintf(stderr, "cratefall: %s\n", error.c_str());
        return 2;
    }
    // A file can load and still not be playable here, so this is asked before any engine is
    // started.
    if (!game::ReplayWatch::Playable(replay, error)) {
        std::fprintf(stderr, "cratefall: %s: %s\n", options.replay.string().c_str(), error.c_str());
        return 2;
    }
    PlaybackWindow window{options.width, options.height, options.fullscreen, options.renderer};
    const game::ReplayDesk::Verdict verdict =
        PlayReplay(replay, options.locale, options.headless ? nullptr : &window);
    std::printf("%s\n", ReplaySummary(replay, verdict).c_str());
    return verdict.finished && !verdict.diverged ? 0 : 1;
}

} // namespace app
