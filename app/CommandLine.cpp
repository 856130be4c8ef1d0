#include "app/CommandLine.hpp"

#include "app/Options.hpp"
#include "app/Session.hpp"

#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace app {

namespace {
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "cratefall";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "cratefall";
    }
    // Where $HOME means nothing (a phone, a browser), the platform names the folder for saved data.
    if (char* pref = SDL_GetPrefPath("", "cratefall")) {
        std::filesystem::path folder(pref);
        SDL_free(pref);
        return folder;
    }
    return std::filesystem::current_path() / "cratefall-data";
}
} // namespace

int ParseOptions(int argc, char** argv, Options& options) {
    CLI::App cli{"Cratefall: catch the falling crates, dodge the bombs, fill the chest."};
    cli.set_version_flag("--version", std::string("cratefall ") + CRATEFALL_VERSION);
    cli.add_option("--data-dir", options.dataDir, "Folder for saved progress (default $XDG_DATA_HOME/cratefall)");
    cli.add_option("--seed", options.seed, "Seed of the random numbers, for a reproducible run");
    cli.add_option("--locale", options.locale, "Locale for numbers shown, e.g. en_US or de_DE");
    cli.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen");
    cli.add_option("--width", options.width, "Window width in pixels")->check(CLI::Range(320, 7680));
    cli.add_option("--height", options.height, "Window height in pixels")->check(CLI::Range(240, 4320));
    cli.add_flag("--headless", options.headless, "Run without a window or sound (needs --frames or --seconds)");
    cli.add_option("--frames", options.frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", options.seconds, "Stop after this many seconds of play (simulated when headless)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", options.screenshot, "Render offscreen and write the last frame to this PNG file");
    cli.add_flag("--play", options.play, "Press Play in the main menu at once");
    cli.add_flag("--autoplay", options.autoplay, "Let the built-in player play (implies --play)");
    cli.add_flag("--steady", options.steady,
                 "Count every frame as 1/60 s in a window too, for a run that repeats exactly");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "cratefall: " << e.what() << "\n\n" << cli.help();
        return 2;
    }
    if (options.headless && options.frames == 0 && options.seconds <= 0.0 && options.screenshot.empty()) {
        std::cerr << "cratefall: --headless needs --frames N or --seconds S\n\n" << cli.help();
        return 2;
    }
    if (options.headless && !options.screenshot.empty()) {
        std::cerr << "cratefall: --screenshot draws a picture; it cannot be combined with --headless\n";
        return 2;
    }
    if (options.dataDir.empty()) {
        options.dataDir = DefaultDataDir();
    }
    if (options.autoplay) {
        options.play = true;
    }
    return -1;
}

int RunCratefall(int argc, char** argv) {
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0) {
        return parsed;
    }
    return RunSession(options);
}

} // namespace app
