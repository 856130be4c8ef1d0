#include "app/Session.hpp"

#include "app/FrameLoop.hpp"
#include "app/ReplaySession.hpp"
#include "app/WindowMemory.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/OutsideFile.hpp"
#include "engine/platform/OutsideText.hpp"
#include "engine/platform/Random.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/RasterCache.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Settings.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayWatch.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/services/RunSubmission.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServerClient.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace app {

namespace {
// A panel to show opens once the menu is up; its opening animation then plays out.
constexpr unsigned long long ShowFrames = 45;

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The display SDL's driver of choice needs is not named at all.
std::optional<std::string> UnsetDisplay(const std::string& driver) {
    if (driver.empty() && !EnvironmentSet("DISPLAY") && !EnvironmentSet("WAYLAND_DISPLAY")) {
        return "DISPLAY is not set (nor WAYLAND_DISPLAY)";
    }
    if (driver == "x11" && !EnvironmentSet("DISPLAY")) {
        return "DISPLAY is not set (SDL_VIDEODRIVER asks for x11)";
    }
    if (driver == "wayland" && !EnvironmentSet("WAYLAND_DISPLAY")) {
        return "WAYLAND_DISPLAY is not set (SDL_VIDEODRIVER asks for wayland)";
    }
    return std::nullopt;
}

// A display named but out of reach (a server that has gone, a typing slip): SDL would fall back to its
// offscreen driver without a word. A look with the real drivers alone tells. The driver that answers
// is left running for the window: starting one costs tens of milliseconds (the X input method, D-Bus),
// which a second start would pay again before the first frame.
std::optional<std::string> UnreachableDisplay() {
    const bool x11 = EnvironmentSet("DISPLAY");
    const bool wayland = EnvironmentSet("WAYLAND_DISPLAY");
    std::string why;
    for (const auto& [named, driver] : {std::pair{x11, "x11"}, std::pair{wayland, "wayland"}}) {
        if (!named) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!up) {
            why += (why.empty() ? "" : "; ") + std::string(SDL_GetError());
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (up) {
            return std::nullopt;
        }
    }
    const std::string named = x11 ? std::string("DISPLAY=") + std::getenv("DISPLAY")
                                  : std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY");
    return "cannot reach " + engine::OutsideText::Printable(named) + " (" +
           engine::OutsideText::Printable(why) + ")";
}
#endif

// Why a window cannot open here, when that is plain before anything starts: SDL would otherwise try
// every driver (and open the sound) only to find nothing to draw on.
std::optional<std::string> MissingDisplay() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = asked != nullptr ? asked : "";
    if (auto unset = UnsetDisplay(driver)) {
        return unset;
    }
    if (driver.empty()) {
        return UnreachableDisplay();
    }
#endif
    return std::nullopt;
}

// The picture goes into a folder the player already has: a mistyped path is not a reason to make one.
std::optional<std::string> UnwritableScreenshot(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string name = engine::OutsideText::Path(file.string());
    if (!fs::exists(folder, ec)) {
        return "cannot save the screenshot " + name + ": the folder " +
               engine::OutsideText::Path(folder.string()) + " does not exist";
    }
    if (!fs::is_directory(folder, ec)) {
        return "cannot save the screenshot " + name + ": " + engine::OutsideText::Path(folder.string()) +
               " is not a folder";
    }
    if (fs::is_directory(file, ec)) {
        return "cannot save the screenshot " + name + ": it is a folder";
    }
    return std::nullopt;
}

// A database of the data folder that is no regular file (a pipe would hold the start for ever, a link to
// a device would swallow every write): said once, and left where it is for the player to look at.
std::optional<std::string> UnusableDataFile(const std::filesystem::path& file) {
    const engine::OutsideFile::Contents look = engine::OutsideFile::Inspect(file);
    if (look.kind != engine::OutsideFile::Kind::Refused) {
        return std::nullopt;
    }
    return engine::OutsideText::Path(file.string()) + ": " + look.problem;
}

std::unique_ptr<sdk::gameservice::ServiceStore> OpenServiceStore(const std::filesystem::path& file) {
    if (const auto why = UnusableDataFile(file)) {
        std::fprintf(stderr, "cratefall: %s; the games service keeps its records for this run only\n",
                     why->c_str());
        return sdk::gameservice::ServiceStore::OpenInMemory();
    }
    return sdk::gameservice::GamesService::OpenStore(file.string());
}

std::unique_ptr<engine::Preferences> OpenPreferences(const std::filesystem::path& file) {
    if (const auto why = UnusableDataFile(file)) {
        std::fprintf(stderr, "cratefall: %s; settings will last for this run only\n", why->c_str());
        return engine::Preferences::OpenInMemory();
    }
    return engine::Preferences::OpenFile(file);
}

// What stops the run before anything is opened, said in one line: false to stop.
bool Startable(const Options& options) {
    if (!options.screenshot.empty()) {
        if (const auto why = UnwritableScreenshot(options.screenshot)) {
            std::fprintf(stderr, "cratefall: %s\n", why->c_str());
            return false;
        }
    } else if (!options.headless) {
        if (const auto why = MissingDisplay()) {
            std::fprintf(stderr,
                         "cratefall: no display: %s; try --headless --seconds N, or --screenshot FILE, "
                         "which needs none\n",
                         why->c_str());
            return false;
        }
    }
    return true;
}

uint64_t SeedRandom(const Options& options);
void SetUpAds(const Options& options, uint64_t seed);
void StartGamesService(const Options& options, uint64_t seed);
engine::EngineDef MakeEngineDef(const Options& options, bool simulated);

// What a run keeps between frames.
struct Run {
    Options options;
    std::unique_ptr<engine::Engine> engine;
    game::SessionSettings settings;
    std::chrono::steady_clock::time_point started;
    unsigned long long frames = 0;
    unsigned long long shownAt = 0;
    double simulatedSeconds = 0.0;
    int status = 0;
    std::unique_ptr<Watcher> watcher; // a replay the player watches, while the game is set aside

    // The game itself: its services, its engine and its first scene.
    void StartGame(bool simulated, bool pressPlay) {
        const uint64_t seed = SeedRandom(options);
        SetUpAds(options, seed);
        StartGamesService(options, seed);
        engine = std::make_unique<engine::Engine>(MakeEngineDef(options, simulated));
        // The command line's language wins; else the one chosen in the settings, else the system's.
        engine::Translation::Start(options.locale);
        engine::Translation::Follow(engine->Prefs().GetString(game::Settings::LANGUAGE));
        game::RegisterScenes(engine->Scenes());
        game::ReplayDesk::Record({options.dataDir / "replays", seed, options.ads, CRATEFALL_VERSION});
        game::SessionSettings start = settings;
        start.pressPlay = pressPlay;
        game::OpenStartupScene(engine->Scenes(), start);
        if (simulated) {
            // Simulated time runs faster than the wall clock: the ad networks and the interstitial caps
            // follow the simulation instead, and every answer that falls due is in before the next
            // frame, so a seed gives the same run every time.
            engine::Clock::StopAt(engine::Clock::Now());
        } else {
            engine::Clock::Run();
        }
    }

    // The game goes as it goes when the program ends: what it saves is saved, its run is kept.
    void StopGame(bool simulated) {
        sdk::adkit::AdWorker::Shutdown();
        if (!simulated) {
            RememberWindow(*engine);
        }
        sdk::gameservice::GamesService::WaitIdle();
        engine.reset();
        // The level's run was handed over as its engine went (a Watch from the game-over panel ends
        // the game here): it goes to the server before the game comes back and forgets what it saw.
        game::RunSubmission::AfterFrame();
        sdk::gameservice::GamesService::Stop();
    }

    // The playback asked for in the frame just run, in the game's window; the game comes back after it.
    void StartWatching(bool simulated, bool offscreen) {
        std::optional<game::ReplayWatch::Request> asked = game::ReplayWatch::Take();
        if (!asked || simulated || offscreen) {
            return; // a run that nobody watches has no one to show a replay to
        }
        PlaybackWindow window{options.width, options.height, false, options.renderer};
        if (SDL_Window* shown = engine->GetRenderer().Window()) {
            SDL_GetWindowSize(shown, &window.width, &window.height);
            window.fullscreen = (SDL_GetWindowFlags(shown) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        }
        const std::string language = engine->Prefs().GetString(game::Settings::LANGUAGE);
        StopGame(simulated);
        if (asked->thisRun) {
            if (!game::ReplayDesk::LastRecorded()) {
                game::ReplayWatch::CameBack();
                StartGame(simulated, false);
                return;
            }
            asked->replay = *game::ReplayDesk::LastRecorded();
        }
        watcher = std::make_unique<Watcher>(std::move(asked->replay), options.locale, &window, asked->back,
                                            language);
    }

    // One shown frame of the playback; false when the watcher closed the window.
    bool WatchFrame(bool simulated) {
        if (watcher->Frame()) {
            return true;
        }
        const bool closed = watcher->Closed();
        const bool again = watcher->Picked() == game::ReplayWatch::Choice::PlayAgain;
        watcher.reset();
        if (closed) {
            return false;
        }
        settings.level = -1; // the level the player chose is the stored one by now
        game::ReplayWatch::CameBack();
        StartGame(simulated, again);
        return true;
    }

    // One frame; false once the run is over.
    bool Frame(bool simulated, bool offscreen) {
        if (watcher) {
            return WatchFrame(simulated);
        }
        if (engine->QuitRequested()) {
            return false;
        }
        engine->Step();
        if (game::ReplayWatch::Pending()) {
            StartWatching(simulated, offscreen);
            return true;
        }
        ++frames;
        game::RunSubmission::AfterFrame();
        if (!options.show.empty() && shownAt == 0 && game::ShowScreen(options.show)) {
            shownAt = frames;
        }
        simulatedSeconds += engine::Time::UnscaledDeltaTime();
        if (simulated) {
            engine::Clock::Advance(engine::Time::UnscaledDeltaTime());
            sdk::adkit::AdWorker::WaitIdle();
            sdk::gameservice::GamesService::WaitIdle();
        }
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
        const bool pictureReady =
            options.show.empty() ? frames >= 2 : shownAt > 0 && frames >= shownAt + ShowFrames;
        if (offscreen && options.frames == 0 && options.seconds <= 0.0 && pictureReady) {
            return false; // a picture of the start: the first frames are enough
        }
        return !engine->QuitRequested();
    }

    // After the last frame.
    void Done(bool simulated, bool offscreen) {
        if (!engine) {
            game::ReplayDesk::WaitSaved(); // the window closed while a replay played
            return;
        }
        sdk::adkit::AdWorker::Shutdown();
        if (!simulated) {
            RememberWindow(*engine);
        }
        sdk::gameservice::GamesService::WaitIdle(); // what is due is done; the rest never happened
        game::PrintSessionSummary(settings);
        if (options.frameStats) {
            std::printf("%s\n", engine->FrameWork().Report().c_str());
            std::fflush(stdout);
        }
        sdk::gameservice::GamesService::Stop();
        if (offscreen && !engine->GetRenderer().SaveScreenshot(options.screenshot)) {
            status = 1;
        }
        if (sdk::gameservice::ServerClient::Running()) {
            // The run under way ends with the program: its level goes now, so that its recording is
            // handed over and sent. It gets its answer before the program ends, within reason; one
            // that does not stays queued for the next start.
            engine->Scenes().Shutdown();
            game::RunSubmission::AfterFrame();
            sdk::gameservice::ServerClient::Stop(simulated ? 30.0 : 5.0);
        }
        // The run in play ends here, and with it its recording, which is kept as it goes. In a browser
        // nothing else would end it: the page goes on and the frames' functions hold the run.
        engine.reset();
        game::ReplayDesk::WaitSaved();
    }
};

// A seed from the command line makes the run reproducible; without one every run differs.
uint64_t SeedRandom(const Options& options) {
    const uint64_t seed =
        options.seed ? *options.seed
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    engine::Random::Seed(seed);
    return seed;
}

// The stand-in ad networks: what a player meets, then the data folder's ads.cfg, then --ads.
void SetUpAds(const Options& options, uint64_t seed) {
    sdk::adkit::AdSettings ads = sdk::adkit::AdSettings::PlayDefaults();
    ads.seed = seed; // unless the file or the flag names one
    // What the secondary network's dashboard holds for this game: the placements it serves from the start.
    ads.secondary.placements = {"interstitialAdTolvane", "rewardedadtolvane"};
    std::string adsError;
    if (!ads.ApplyFile((options.dataDir / "ads.cfg").string(), adsError)) {
        std::fprintf(stderr, "cratefall: %s; the file is ignored\n",
                     engine::OutsideText::Printable(adsError, engine::OutsideText::LineLimit).c_str());
    }
    ads.Apply(options.ads); // checked when the command line was read
    sdk::adkit::AdSettings::Current() = ads;
    sdk::adkit::Chance::Reseed(ads.seed);
}

// The transport to a Cratefall server: the device's accounts and waiting runs in the data folder.
void StartServerClient(const Options& options, const sdk::gameservice::ServiceSettings& services) {
    using sdk::gameservice::ClientStore;
    const std::filesystem::path file = options.dataDir / "gameserver.db";
    std::unique_ptr<ClientStore> store;
    if (const auto why = UnusableDataFile(file)) {
        std::fprintf(stderr, "cratefall: %s; the server account lasts for this run only\n", why->c_str());
    } else {
        try {
            store = ClientStore::OpenFile(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cratefall: %s; the server account lasts for this run only\n", e.what());
        }
    }
    if (!store) {
        store = ClientStore::OpenInMemory();
    }
    std::fprintf(stderr, "cratefall: games service: the server at %s\n", services.url.c_str());
    sdk::gameservice::ServerClient::Start(services.url, std::move(store), options.dataDir / "replays",
                                          std::min(services.timeout, 10.0));
}

// The stand-in games service: its own records in the data folder, then services.cfg, then --services.
void StartGamesService(const Options& options, uint64_t seed) {
    sdk::gameservice::ServiceSettings services;
    services.seed = seed;
    std::string servicesError;
    if (!services.ApplyFile((options.dataDir / "services.cfg").string(), servicesError)) {
        std::fprintf(stderr, "cratefall: %s; the file is ignored\n",
                     engine::OutsideText::Printable(servicesError, engine::OutsideText::LineLimit).c_str());
    }
    services.Apply(options.services); // checked when the command line was read
    sdk::gameservice::Registration games;
    try {
        games = sdk::gameservice::Registration::Load("sdk/games_registration.xml");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the games service knows no achievements\n", e.what());
    }
    sdk::gameservice::GamesService::Start(OpenServiceStore(options.dataDir / "gameservice.db"),
                                          std::move(games), services);
    game::RunSubmission::Reset();
    game::RunSubmission::NameLevels();
    if (!services.url.empty()) {
        StartServerClient(options, services);
    }
}

// The engine as the options want it: a window (sized as it was last time) or none, and its pace.
engine::EngineDef MakeEngineDef(const Options& options, bool simulated) {
    engine::EngineDef def;
    def.preferences = OpenPreferences(options.dataDir / "preferences.db");
    Options window = options;
    if (!simulated) {
        RecallWindow(*def.preferences, window);
    }
    def.headless = options.headless;
    def.windowWidth = window.width;
    def.windowHeight = window.height;
    def.fullscreen = window.fullscreen;
    def.renderer = options.renderer;
    def.rasterCache = engine::RasterCache::DefaultFolder();
    if (!options.headless) {
        def.artAhead = game::StartupArt(window.width, window.height);
    }
    def.verbose = options.verbose;
    def.fixedFrameTime = simulated ? 1.0 / 60.0 : 0.0;
    return def;
}

// False when a window was asked for but the engine has nothing to show it on.
bool CanDraw(const engine::Engine& engine, const Options& options, bool offscreen) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string chosen = driver != nullptr ? driver : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible =
        !offscreen && (chosen == "offscreen" || chosen == "dummy") && (asked == nullptr || chosen != asked);
    return options.headless || (!engine.Headless() && !invisible);
}
} // namespace

int RunSession(const Options& options) {
    if (!options.replay.empty()) {
        return RunReplay(options);
    }
    const bool offscreen = !options.screenshot.empty();
    if (!Startable(options)) {
        return 1;
    }
    if (offscreen) {
        // A picture without a display: SDL's offscreen driver and no sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    engine::Locale::SetCurrent(options.locale);

    // Runs that stop by themselves are simulated at a steady 60 frames per second, as fast as possible;
    // --steady keeps that pace in a window too, so that a seeded run plays the same everywhere.
    const bool asFastAsPossible = options.headless || offscreen;
    const bool simulated = asFastAsPossible || options.steady;
    // On the heap: in a browser the frames run after this function has returned.
    auto run = std::make_shared<Run>();
    run->options = options;
    run->settings.pressPlay = options.play;
    run->settings.autoplay = options.autoplay;
    run->settings.autoplaySkill = options.autoplaySkill;
    run->settings.level = options.level.value_or(-1);
    run->StartGame(simulated, options.play);
    engine::Engine& engine = *run->engine;
    if (!CanDraw(engine, options, offscreen)) {
        // The reason is already on stderr; a window that never appears would run for ever unseen.
        std::fprintf(stderr,
                     "cratefall: nothing to draw on; try --headless --seconds N or --screenshot FILE\n");
        return 1;
    }
    if (offscreen) {
        engine.GetRenderer().SetDrawEveryFrame(false); // only the picture at the end is drawn
    }

    run->started = std::chrono::steady_clock::now();
    FrameLoop loop;
    loop.frame = [run, simulated, offscreen] { return run->Frame(simulated, offscreen); };
    if (!asFastAsPossible) {
        loop.wait = [run] {
            if (run->engine) {
                run->engine->WaitForNextFrame(); // a replay being watched paces itself
            }
        };
    }
    loop.done = [run, simulated, offscreen] { run->Done(simulated, offscreen); };
    RunFrames(std::move(loop));
    return run->status;
}

} // namespace app
