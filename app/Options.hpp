#pragma once
// What the command line asked for.

#include "engine/render/RenderBackend.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// The largest window the command line (and a remembered size) may ask for.
inline constexpr int MaxWindowWidth = 7680;
inline constexpr int MaxWindowHeight = 4320;

struct Options {
    std::filesystem::path dataDir; ///< where the preferences database lives
    std::optional<uint64_t> seed;  ///< random seed; a fresh one when absent
    std::string locale;            ///< number formatting locale; empty = the system's
    bool fullscreen = false;
    int width = 1280;
    int height = 720;
    bool windowSizeGiven = false;          ///< --width or --height was on the command line
    bool headless = false;                 ///< no window, no sound
    unsigned long long frames = 0;         ///< stop after this many frames (0 = no limit)
    double seconds = 0.0;                  ///< stop after this many seconds (0 = no limit)
    std::filesystem::path screenshot;      ///< render offscreen and save the last frame here
    bool play = false;                     ///< press Play in the main menu
    bool autoplay = false;                 ///< the built-in player plays
    std::string autoplaySkill = "average"; ///< how well it plays: novice, average or expert
    std::string ads;                       ///< ad networks' behaviour, e.g. "fill=1,latency=0.5"
    std::optional<int> level;              ///< the level number to play; the stored choice when absent
    engine::RendererKind renderer = engine::RendererKind::Auto; ///< what draws the window
    bool verbose = false;                                       ///< say on stderr which renderer was chosen
    std::string show;        ///< a menu panel or screen to open at once (for --screenshot)
    std::string services;    ///< games service's behaviour, e.g. "latency=0.3,fail=0"
    bool steady = false;     ///< every frame counts 1/60 s, also in a window
    bool frameStats = false; ///< print the frames' work times at exit

    std::filesystem::path replay; ///< a recorded run to play back instead of playing
};

/// Parses the command line into `options`. Answers -1 to go on, else the exit status
/// (0 after --help or --version, 2 for a wrong command line, with the usage on stderr).
int ParseOptions(int argc, char** argv, Options& options);

} // namespace app
