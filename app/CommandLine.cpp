#include "app/CommandLine.hpp"

#include "app/Options.hpp"
#include "app/Session.hpp"
#include "engine/platform/OutsideText.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/gameservice/ServiceSettings.hpp"

#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <span>
#include <string>

namespace app {

namespace {
// Docks match a window to its launcher: under X11 by the window's class, which the desktop file
// names as StartupWMClass, under Wayland by the application id, the desktop file's own name. SDL
// reads both from the environment; a value already set there is left alone. The application name
// labels the game's sound stream in the desktop's mixer.
void SetIdentity() {
    setenv("SDL_VIDEO_X11_WMCLASS", "Cratefall", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.cratefall.Cratefall", 0);
    SDL_SetHint(SDL_HINT_APP_NAME, "Cratefall");
}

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

// A value from the command line as a message quotes it.
std::string Quoted(const std::string& text) {
    return "\"" + engine::OutsideText::Printable(text) + "\"";
}

// CLI11's own number checks let NaN through (every comparison with it is false) and print the
// largest double in full; these name their range in words.

/// A finite number above 0 ("nan", "inf" and 1e999 are refused).
CLI::Validator PositiveFinite() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            double value = 0.0;
            try {
                size_t used = 0;
                value = std::stod(text, &used);
                if (used != text.size()) {
                    return Quoted(text) + " is not a number";
                }
            } catch (const std::exception&) {
                // std::stod throws out_of_range for 1e999 as well as for junk.
                return Quoted(text) + " is not a finite number above 0";
            }
            if (!std::isfinite(value) || value <= 0.0) {
                return Quoted(text) + " is not a finite number above 0";
            }
            return {};
        },
        "NUMBER > 0");
}

/// A whole number written in decimal digits, from `min` to the largest value of T.
template <class T> CLI::Validator WholeFrom(T min) {
    const std::string range = std::to_string(min) + " to " + std::to_string(std::numeric_limits<T>::max());
    return CLI::Validator(
        [min, range](std::string& text) -> std::string {
            T value{};
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || stop != end || value < min) {
                return Quoted(text) + " is not a whole number from " + range;
            }
            return {};
        },
        "INT in " + range);
}

/// The levels by number ("0 Summer, 1 Winter, ..."), with `last` (" or ", ", ") before the last one.
std::string LevelChoices(const char* last) {
    const std::span<const game::LevelDefinition> levels = game::Levels();
    std::string choices;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) {
            choices += i + 1 < levels.size() ? ", " : last;
        }
        choices += std::to_string(i) + " " + levels[i].displayName;
    }
    return choices;
}

/// A level number: one of the levels, by number.
CLI::Validator LevelNumber() {
    const int count = static_cast<int>(game::Levels().size());
    return CLI::Validator(
        [count](std::string& text) -> std::string {
            int value = -1;
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || error != std::errc() || stop != end || value < 0 || value >= count) {
                return Quoted(text) + " is not a level: " + LevelChoices(" or ");
            }
            return {};
        },
        "0 to " + std::to_string(count - 1));
}

/// A renderer by name, turned into the number CLI11 stores in the option's enum.
CLI::Validator RendererName() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            const std::pair<const char*, engine::RendererKind> names[] = {
                {"auto", engine::RendererKind::Auto},
                {"software", engine::RendererKind::Software},
                {"gl", engine::RendererKind::Gl}};
            for (const auto& [name, kind] : names) {
                if (text == name) {
                    text = std::to_string(static_cast<int>(kind));
                    return {};
                }
            }
            return Quoted(text) + " is not a renderer: auto, software or gl";
        },
        "");
}

/// The help names each value plainly ("--seed N"), not with CLI11's labels of types and checks.
void NameValues(CLI::App& cli) {
    std::string screens;
    for (const std::string& name : game::ScreenNames()) {
        screens += (screens.empty() ? "" : "|") + name;
    }
    const std::pair<const char*, std::string> values[] = {
        {"--data-dir", "DIR"},
        {"--seed", "N"},
        {"--locale", "CODE"},
        {"--width", "W"},
        {"--height", "H"},
        {"--frames", "N"},
        {"--seconds", "S"},
        {"--screenshot", "FILE"},
        {"--ads", "KEY=VALUE,..."},
        {"--level", "N"},
        {"--renderer", "auto|software|gl"},
        {"--show", screens},
        {"--services", "KEY=VALUE,..."},
        {"--autoplay-skill", "novice|average|expert"},
        {"--replay", "FILE"},
    };
    for (const auto& [name, value] : values) {
        if (CLI::Option* option = cli.get_option_no_throw(name)) {
            option->option_text(value);
        }
    }
}

/// What a wrong command line prints after its one line saying what is wrong.
constexpr const char* TryHelp = "Try 'cratefall --help' for more information.\n";

/// The seeds --help names: every 64-bit unsigned value.
constexpr const char* SeedHelp = "Seed of the random numbers, a whole number from 0 to 18446744073709551615, "
                                 "for a reproducible run";
} // namespace

int ParseOptions(int argc, char** argv, Options& options) {
    CLI::App cli{"Cratefall: catch the falling crates, dodge the bombs, fill the chest."};
    cli.set_version_flag("--version", std::string("cratefall ") + CRATEFALL_VERSION);
    cli.add_option("--data-dir", options.dataDir,
                   "Folder for saved progress (default $XDG_DATA_HOME/cratefall)");
    cli.add_option("--seed", options.seed, SeedHelp)->check(WholeFrom<uint64_t>(0));
    cli.add_option("--locale", options.locale,
                   "Language and number format, e.g. de or ru_RU (default: the settings, else the system); "
                   "the game speaks en, de, fr, es, it, pt_BR, nl, pl and ru");
    cli.add_flag("--fullscreen", options.fullscreen, "Start in fullscreen");
    // The window cannot be made smaller than this either (the interface would be too small to touch).
    cli.add_option("--width", options.width, "Window width in pixels")
        ->check(CLI::Range(engine::CanvasMetrics::MinimumWindowWidth, MaxWindowWidth));
    cli.add_option("--height", options.height, "Window height in pixels")
        ->check(CLI::Range(engine::CanvasMetrics::MinimumWindowHeight, MaxWindowHeight));
    cli.add_flag("--headless", options.headless,
                 "Run without a window or sound (needs --frames or --seconds)");
    cli.add_option("--frames", options.frames, "Stop after this many frames")
        ->check(WholeFrom<unsigned long long>(1));
    cli.add_option("--seconds", options.seconds,
                   "Stop after this many seconds of play (simulated when headless)")
        ->check(PositiveFinite());
    cli.add_option("--screenshot", options.screenshot,
                   "Render offscreen and write the last frame to this PNG file");
    cli.add_flag("--play", options.play, "Press Play in the main menu at once");
    cli.add_flag("--autoplay", options.autoplay, "Let the built-in player play (implies --play)");
    cli.add_option("--autoplay-skill", options.autoplaySkill,
                   "How well the built-in player plays: novice, average or expert (default average)")
        ->check(CLI::IsMember({"novice", "average", "expert"}));
    cli.add_option("--ads", options.ads, sdk::adkit::AdSettings::Help())->check([](const std::string& text) {
        try {
            sdk::adkit::AdSettings::PlayDefaults().Apply(text);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string();
    });
    cli.add_option("--level", options.level,
                   "Level for --play and --autoplay: " + LevelChoices(", ") + " (kept as the chosen level)")
        ->check(LevelNumber());
    cli.add_option("--renderer", options.renderer,
                   "auto (the GPU only when it is a real one), software or gl (default auto)")
        ->transform(RendererName());
    cli.add_flag("--verbose", options.verbose, "Say on stderr which renderer draws the window");
    std::string screens;
    for (const std::string& name : game::ScreenNames()) {
        screens += (screens.empty() ? "" : ", ") + name;
    }
    cli.add_option("--show", options.show,
                   "Open a menu panel or screen at once, for --screenshot: " + screens)
        ->check(CLI::IsMember(game::ScreenNames()));
    cli.add_option("--services", options.services, sdk::gameservice::ServiceSettings::Help())
        ->check([](const std::string& text) {
            try {
                sdk::gameservice::ServiceSettings().Apply(text);
            } catch (const std::invalid_argument& e) {
                return std::string(e.what());
            }
            return std::string();
        });
    cli.add_flag("--steady", options.steady,
                 "Count every frame as 1/60 s in a window too, for a run that repeats exactly");
    cli.add_flag("--frame-stats", options.frameStats,
                 "At exit, print how long frames worked before waiting for the next (median, p99, longest)");
    cli.add_option("--replay", options.replay,
                   "Play a recorded run back (with --headless: as fast as possible, then say whether it "
                   "verified)");
    NameValues(cli);
    cli.get_formatter()->column_width(32);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11 repeats what it did not understand as it was typed.
        std::cerr << "cratefall: " << engine::OutsideText::Printable(e.what(), engine::OutsideText::LineLimit)
                  << "\n"
                  << TryHelp;
        return 2;
    }
    if (options.headless && options.frames == 0 && options.seconds <= 0.0 && options.screenshot.empty() &&
        options.replay.empty()) {
        std::cerr << "cratefall: --headless needs --frames N, --seconds S or --replay FILE\n" << TryHelp;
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
    options.windowSizeGiven = cli.count("--width") + cli.count("--height") > 0;
    return -1;
}

int RunCratefall(int argc, char** argv) {
    SetIdentity();
    Options options;
    const int parsed = ParseOptions(argc, argv, options);
    if (parsed >= 0) {
        return parsed;
    }
    return RunSession(options);
}

} // namespace app
