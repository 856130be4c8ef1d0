/*
 * Checks how the game's command line is parsed and how the built program behaves when started with
 * it. The parsing tests go through Parse, which calls ParseOptions in this process and captures
 * what it prints. The others start the real binary in a shell and judge it by its output, its exit
 * status and the files it leaves. Those runs work in temporary folders named after the process id,
 * so test processes running at the same time don't share files. The last test covers how a
 * remembered window size and the flags are combined.
 */
#include "app/Options.hpp"
#include "app/WindowMemory.hpp"
#include "engine/store/Preferences.hpp"
#include "game/scenes/GameScenes.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace app {
namespace {

// Runs ParseOptions on `args` with the program name put in front, and returns its result: -1 when
// the game should go on, otherwise the exit code, 0 after --help or --version and 2 for a wrong
// command line. What was printed is handed back only through the pointers that are not null.
int Parse(std::vector<std::string> args, Options& options, std::string* errors = nullptr,
          std::string* output = nullptr) {
    // The name goes in before the pointers are collected: an insertion can move the strings and
    // would leave argv pointing at freed memory.
    args.insert(args.begin(), "cratefall");
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
    // Both captures are ended even when the caller wants neither text, because GoogleTest allows
    // one capture per stream at a time and the next Parse starts new ones.
    const std::string out = testing::internal::GetCapturedStdout();
    if (output != nullptr) {
        *output = out;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    if (errors != nullptr) {
        *errors = err;
    }
    return rc;
}

// The expected values are the results of Parse, so -1 marks the rows that are accepted, among them
// a headless run with an end and an empty command line.
TEST(CommandLineTest, WrongCommandLinesExitWithTwoAndHelpWithZero) {
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"--bogus"}, 2},
        {{"--seed", "many"}, 2},
        {{"--width", "10"}, 2},
        {{"--frames", "0"}, 2},
        {{"--headless"}, 2}, // would never end
        {{"--headless", "--frames", "3", "--screenshot", "x.png"}, 2},
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--headless", "--frames", "3"}, -1},
        {{}, -1},
    };
    for (const auto& [args, expected] : table) {
        // A new Options for each row keeps a value set by one command line from affecting the
        // next.
        Options o;
        EXPECT_EQ(Parse(args, o), expected) << (args.empty() ? "(none)" : args.front());
    }
}

// A wrong command line says what is wrong in one line and where to look, as other programs do; the
// help names values plainly rather than with the parser's labels of types and checks.
TEST(CommandLineTest, AWrongFlagSaysOneLineAndTheHelpNamesValuesPlainly) {
    const std::vector<std::string> wrong[] = {
        {"--bogus"}, {"--seed", "many"}, {"--renderer", "fast"}, {"--headless"}, {"--level", "9"}};
    for (const auto& args : wrong) {
        Options o;
        std::string errors;
        EXPECT_EQ(Parse(args, o, &errors), 2) << args.front();
        // rfind with position 0 matches only at the very start, so this asks for the prefix and
        // not just for the name somewhere in the text.
        EXPECT_EQ(errors.rfind("cratefall: ", 0), 0u) << errors;
        const auto firstLine = errors.find('\n');
        ASSERT_NE(firstLine, std::string::npos) << errors;
        // Everything after the first newline must equal the hint, so the whole message is exactly
        // two lines: what is wrong, then where to look.
        EXPECT_EQ(errors.substr(firstLine + 1), "Try 'cratefall --help' for more information.\n")
            << args.front();
    }
    Options o;
    std::string errors;
    Parse({"--renderer", "fast"}, o, &errors);
    EXPECT_NE(errors.find("\"fast\" is not a renderer: auto, software or gl"), std::string::npos) << errors;

    std::string help;
    ASSERT_EQ(Parse({"--help"}, o, nullptr, &help), 0);
    // The blank at the end of each entry matters: "--seed N " would not match "--seed NUMBER", so
    // the placeholder has to be exactly this one.
    for (const char* plain : {"--seed N ", "--renderer auto|software|gl ", "--data-dir DIR ", "--width W ",
                              "--seconds S ", "--screenshot FILE "}) {
        EXPECT_NE(help.find(plain), std::string::npos) << plain;
    }
    for (const char* label : {"UINT", "INT in", "ENUM", "FLOAT", "TEXT", "->"}) {
        EXPECT_EQ(help.find(label), std::string::npos) << label << " in\n" << help;
    }
}

// Checks the values that arrive in the fields, not only that the flags are accepted. The number
// 2.5 shows that --seconds keeps its fraction.
TEST(CommandLineTest, OptionsLandInTheirFields) {
    Options o;
    ASSERT_EQ(Parse({"--data-dir", "/tmp/x", "--seed", "42", "--locale", "de_DE", "--autoplay", "--headless",
                     "--seconds", "2.5"},
                    o),
              -1);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.locale, "de_DE");
    EXPECT_TRUE(o.play) << "autoplay presses Play";
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_FALSE(o.steady);
    // Parsed into the same Options after steady was seen to be false, so it is this flag that
    // turns it on.
    ASSERT_EQ(Parse({"--steady"}, o), -1);
    EXPECT_TRUE(o.steady);
}

// Runs `command` in a shell and returns its standard output. The exit status is dropped and a
// failed popen gives an empty string, so a caller has to check the text itself. Lines longer than
// the chunk arrive in pieces and are joined again by the appending.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            text += chunk;
        }
        pclose(pipe);
    }
    return text;
}

// A browser cannot run headless: it plays in its window at --steady pace, and must play the same run.
TEST(CommandLineTest, ASteadyRunInAWindowPlaysLikeTheHeadlessOne) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("cratefall-steady-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string common =
        std::string(CRATEFALL_BINARY) + " --autoplay --seconds 4 --seed 3 --locale en_US";
    // The two runs get data folders of their own, a and b, so nothing the first one saves can
    // change how the second one plays.
    const std::string headless = Output(common + " --headless --data-dir " + (dir / "a").string());
    // SDL's offscreen and dummy drivers let the windowed run work on a machine without a display
    // or a sound card.
    const std::string windowed = Output("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + common +
                                        " --steady --data-dir " + (dir / "b").string() + " 2>/dev/null");
    // Comes before the comparison for a reason: if the binary could not be started, both outputs
    // would be empty and therefore equal.
    EXPECT_EQ(headless.rfind("autoplay: ", 0), 0u) << headless;
    EXPECT_EQ(windowed, headless);
    std::filesystem::remove_all(dir);
}

// The window sizes the command line takes are the ones the window can be made: no smaller than 640x360.
TEST(CommandLineTest, WindowSizesBelowTheWindowsMinimumAreRefused) {
    // The rows sit on both sides of each limit: 639 is refused and 640 taken, 359 refused and 360
    // taken. The last row shows that a good height does not make up for a width that is too small.
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"--width", "639"}, 2},
        {{"--width", "640"}, -1},
        {{"--height", "359"}, 2},
        {{"--height", "360"}, -1},
        {{"--width", "400", "--height", "720"}, 2},
    };
    for (const auto& [args, expected] : table) {
        Options o;
        EXPECT_EQ(Parse(args, o), expected) << args.front() << " " << args[1];
    }
}

// Covers the spellings that common number parsers let through: nan and inf, a value too large for
// a double (1e999), an exponent for a whole number (1e3), trailing letters (2s), a leading plus
// and an empty text.
TEST(CommandLineTest, NumberFlagsRefuseNanInfinityAndOutOfRangeValues) {
    const std::vector<std::string> refused[] = {
        {"--seconds", "nan"},  {"--seconds", "NaN"},   {"--seconds", "inf"},
        {"--seconds", "-inf"}, {"--seconds", "1e999"}, {"--seconds", "0"},
        {"--seconds", "-2"},   {"--seconds", "2s"},    {"--frames", "nan"},
        {"--frames", "inf"},   {"--frames", "-5"},     {"--frames", "1e3"},
        {"--width", "nan"},    {"--height", "inf"},    {"--seed", "-1"},
        {"--seed", "nan"},     {"--seed", "1e3"},      {"--seed", "18446744073709551616"},
        {"--seed", "+7"},      {"--seed", ""},
    };
    for (const auto& args : refused) {
        Options o;
        std::string errors;
        // The valid --headless --frames 1 in front gives the run an end, so a --seconds, --width,
        // --height or --seed row can't be refused merely for being headless without one.
        EXPECT_EQ(Parse({"--headless", "--frames", "1", args[0], args[1]}, o, &errors), 2)
            << args[0] << " " << args[1];
        // The message names the flag and stays readable: no 309-digit bound.
        const std::string firstLine = errors.substr(0, errors.find('\n'));
        EXPECT_NE(firstLine.find(args[0]), std::string::npos) << firstLine;
        EXPECT_LT(firstLine.size(), 120u) << firstLine;
    }
}

// The seed is an unsigned 64-bit number. Its largest value, 18446744073709551615, must arrive
// unchanged, which a detour through a double or a signed type would not guarantee. One more is
// refused, with the range in the message, instead of wrapping round to 0.
TEST(CommandLineTest, SeedTakesExactlyTheRangeTheHelpNames) {
    Options o;
    std::string help;
    ASSERT_EQ(Parse({"--help"}, o, nullptr, &help), 0);
    EXPECT_NE(help.find("0 to 18446744073709551615"), std::string::npos) << help;

    for (const auto& [text, value] : {std::pair<const char*, uint64_t>{"0", 0u},
                                      std::pair<const char*, uint64_t>{"18446744073709551615", UINT64_MAX}}) {
        Options seeded;
        ASSERT_EQ(Parse({"--seed", text}, seeded), -1) << text;
        EXPECT_EQ(seeded.seed, value);
    }
    std::string errors;
    EXPECT_EQ(Parse({"--seed", "18446744073709551616"}, o, &errors), 2);
    EXPECT_NE(errors.find("0 to 18446744073709551615"), std::string::npos) << errors;
}

// The numbers 0 to 3 are accepted and stored as they are. The refused texts cover both neighbours
// of that range, a fraction, a level's name, an empty text, a trailing letter and a number too
// large for a 32-bit int, and all of them must give the same message listing the levels.
TEST(CommandLineTest, LevelTakesTheFourLevelNumbersAndRefusesOthersByName) {
    for (int level = 0; level <= 3; ++level) {
        Options o;
        ASSERT_EQ(Parse({"--level", std::to_string(level)}, o), -1) << level;
        EXPECT_EQ(o.level, level);
    }
    Options none;
    ASSERT_EQ(Parse({}, none), -1);
    // The level is an optional, so "not given" stays distinct from level 0, which is a real
    // choice.
    EXPECT_FALSE(none.level.has_value()) << "without the flag the stored choice is played";
    for (const char* text : {"4", "-1", "1.5", "winter", "", "2x", "99999999999"}) {
        Options o;
        std::string errors;
        EXPECT_EQ(Parse({"--level", text}, o, &errors), 2) << text;
        EXPECT_NE(errors.find("is not a level: 0 Summer, 1 Winter, 2 Autumn or 3 Dawn"), std::string::npos)
            << text << ": " << errors;
    }
    Options o;
    std::string help;
    ASSERT_EQ(Parse({"--help"}, o, nullptr, &help), 0);
    EXPECT_NE(help.find("--level"), std::string::npos) << help;
    EXPECT_NE(help.find("0 Summer, 1 Winter, 2 Autumn, 3 Dawn"), std::string::npos) << help;
}

// The skill is kept as text and is "average" when the flag is left out. Matching is
// case-sensitive: "novice" is taken and "Novice" refused.
TEST(CommandLineTest, AutoplaySkillTakesTheThreeSkillsAndRefusesOthers) {
    Options plain;
    ASSERT_EQ(Parse({"--autoplay"}, plain), -1);
    EXPECT_EQ(plain.autoplaySkill, "average");
    for (const char* skill : {"novice", "average", "expert"}) {
        Options o;
        ASSERT_EQ(Parse({"--autoplay", "--autoplay-skill", skill}, o), -1) << skill;
        EXPECT_EQ(o.autoplaySkill, skill);
    }
    for (const char* text : {"Novice", "", "master"}) {
        Options o;
        std::string errors;
        EXPECT_EQ(Parse({"--autoplay-skill", text}, o, &errors), 2) << text;
        EXPECT_NE(errors.find("--autoplay-skill"), std::string::npos) << errors;
    }
}

// The real program plays the level the command line names, and says so in its summary.
TEST(CommandLineTest, TheRealProgramPlaysTheLevelItIsGiven) {
    const auto dir = std::filesystem::temp_directory_path() / ("cratefall-level-" + std::to_string(getpid()));
    // Process ids are reused, so a folder left by an earlier run that was cut short could still be
    // here.
    std::filesystem::remove_all(dir);
    const std::pair<const char*, const char*> levels[] = {{"3", "level Dawn,"}, {"1", "level Winter,"}};
    for (const auto& [level, named] : levels) {
        // The output goes to a file beside the data folder, not inside it: the shell opens the
        // file before the program starts, when the folder has just been removed and does not exist
        // yet.
        const std::string cmd = std::string(CRATEFALL_BINARY) +
                                " --headless --autoplay --seconds 8 --seed 2 --level " + level +
                                " --data-dir " + dir.string() + " 2>/dev/null >" + dir.string() + ".out";
        const int status = std::system(cmd.c_str());
        // WEXITSTATUS has a meaning only for a process that exited normally, so this has to hold
        // before the status is read.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream out(dir.string() + ".out");
        const std::string outText((std::istreambuf_iterator<char>(out)), {});
        EXPECT_NE(outText.find(named), std::string::npos) << outText;
    }
    std::filesystem::remove_all(dir);
    // This file lies outside the folder, so removing the folder does not remove it.
    std::filesystem::remove(dir.string() + ".out");
}

// The names come from game::ScreenNames() and not from a list kept here, so a screen added there
// without a mention in the help, or one that --show refuses, makes this test fail.
TEST(CommandLineTest, ShowTakesTheScreenNamesTheHelpLists) {
    Options o;
    std::string help;
    ASSERT_EQ(Parse({"--help"}, o, nullptr, &help), 0);
    for (const std::string& name : game::ScreenNames()) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
        Options shown;
        ASSERT_EQ(Parse({"--show", name, "--screenshot", "x.png"}, shown), -1) << name;
        EXPECT_EQ(shown.show, name);
    }
    std::string errors;
    EXPECT_EQ(Parse({"--show", "shop"}, o, &errors), 2);
    EXPECT_NE(errors.find("shop"), std::string::npos) << errors;
}

// The real program, headless, on a data folder whose preferences file is garbage.
TEST(CommandLineTest, ADamagedSaveIsMovedAsideAndTheGameStillRuns) {
    const auto dir = std::filesystem::temp_directory_path() / ("cratefall-cli-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the program is started.
    std::ofstream(dir / "preferences.db") << "this is not a database, just words";

    const std::string cmd = std::string(CRATEFALL_BINARY) +
                            " --headless --autoplay --seconds 20 --seed 3 --data-dir " + dir.string() +
                            " 2>" + (dir / "err.txt").string() + " >" + (dir / "out.txt").string();
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream err(dir / "err.txt");
    const std::string errText((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(errText.find("unreadable"), std::string::npos) << errText;
    std::ifstream out(dir / "out.txt");
    const std::string outText((std::istreambuf_iterator<char>(out)), {});
    // The summary shows that the game was really played after the damaged file was found; an exit
    // status of 0 alone would not prove it.
    EXPECT_EQ(outText.rfind("autoplay: ", 0), 0u) << outText;
    EXPECT_NE(outText.find("objects spawned"), std::string::npos);

    int moved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Comparing with 0 asks for the name to begin with this prefix; what follows the dash is
        // left open. The count must end at one, and the text inside must be the original, so the
        // player's file is kept and not deleted or rewritten.
        if (entry.path().filename().string().find("preferences.db.broken-") == 0) {
            std::ifstream kept(entry.path());
            const std::string keptText((std::istreambuf_iterator<char>(kept)), {});
            EXPECT_EQ(keptText, "this is not a database, just words");
            ++moved;
        }
    }
    EXPECT_EQ(moved, 1);
    std::filesystem::remove_all(dir);
}

// The real program drawing a picture from an assets folder with damaged art. In the sanitizer build a
// leak on the failure path makes the program exit with an error.
TEST(CommandLineTest, DamagedArtIsReportedAndThePictureStillDrawn) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("cratefall-art-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The damage is done to a copy, so the assets the other tests use stay as they are.
    fs::copy(CRATEFALL_TEST_ASSETS, dir / "assets", fs::copy_options::recursive);
    // Two kinds of damage: the first file is no XML at all, while the second is well-formed but
    // gives no size for the picture or its rectangle.
    std::ofstream(dir / "assets" / "art" / "menu_background.svg", std::ios::trunc)
        << "garbage \x01\x02 not an svg at all <<<>>>";
    std::ofstream(dir / "assets" / "art" / "title_banner.svg", std::ios::trunc) << "<svg><rect/></svg>";

    const std::string cmd = "CRATEFALL_ASSETS=" + (dir / "assets").string() + " " + CRATEFALL_BINARY +
                            " --screenshot " + (dir / "menu.png").string() + " --data-dir " +
                            (dir / "data").string() + " 2>" + (dir / "err.txt").string() + " >/dev/null";
    const int status = std::system(cmd.c_str());
    std::ifstream err(dir / "err.txt");
    // Read before the status is checked, so that a failure can show what the program printed.
    const std::string errText((std::istreambuf_iterator<char>(err)), {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errText;
    EXPECT_TRUE(fs::exists(dir / "menu.png"));
    for (const char* art : {"art/menu_background.svg", "art/title_banner.svg"}) {
        const std::string line = std::string("cannot load image ") + art;
        const size_t at = errText.find(line);
        EXPECT_NE(at, std::string::npos) << errText;
        // Looks for a second report after the first. If the line is missing altogether, `at` is
        // npos and at + 1 wraps to 0, so the search starts over, finds nothing again and only the
        // check above fails.
        EXPECT_EQ(errText.find(line, at + 1), std::string::npos) << "reported once: " << errText;
    }
    fs::remove_all(dir);
}

// Besides an unknown name, the flag without a value is refused too.
TEST(CommandLineTest, RendererChoiceIsAutoSoftwareOrGl) {
    const std::pair<std::vector<std::string>, int> table[] = {
        {{"--renderer", "auto"}, -1}, {{"--renderer", "software"}, -1},
        {{"--renderer", "gl"}, -1},   {{"--renderer", "vulkan"}, 2},
        {{"--renderer"}, 2},
    };
    for (const auto& [args, expected] : table) {
        Options o;
        EXPECT_EQ(Parse(args, o), expected) << args.back();
    }
    Options o;
    ASSERT_EQ(Parse({"--renderer", "software", "--verbose"}, o), -1);
    EXPECT_EQ(o.renderer, engine::RendererKind::Software);
    EXPECT_TRUE(o.verbose);
    // Parsed after "software" was chosen above: a new Options must be back at Auto, so no choice
    // is carried over between calls within the process.
    Options fresh;
    ASSERT_EQ(Parse({}, fresh), -1);
    EXPECT_EQ(fresh.renderer, engine::RendererKind::Auto) << "nothing remembers a choice";
    EXPECT_FALSE(fresh.verbose);
}

// The renderer is named in one line with --verbose, and not at all without it.
TEST(CommandLineTest, VerboseNamesTheRendererOnce) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("cratefall-verbose-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const bool verbose : {true, false}) {
        // XDG_CACHE_HOME points into the test's folder, so whatever the program caches under it
        // stays out of the user's own cache. The shell empties err.txt at the start of each run,
        // so the quiet run is not judged by the line the verbose one wrote.
        const std::string cmd = "XDG_CACHE_HOME=" + (dir / "cache").string() + " " + CRATEFALL_BINARY +
                                " --screenshot " + (dir / "shot.png").string() + " --data-dir " +
                                dir.string() + (verbose ? " --verbose" : "") + " 2>" +
                                (dir / "err.txt").string();
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream err(dir / "err.txt");
        int lines = 0;
        for (std::string line; std::getline(err, line);) {
            // A line that merely contains the word is counted, so a second message about the
            // renderer in other words would fail the test too.
            if (line.find("renderer") != std::string::npos) {
                ++lines;
                EXPECT_EQ(line, "cratefall: renderer software (auto: drawing offscreen)");
            }
        }
        EXPECT_EQ(lines, verbose ? 1 : 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
// The window comes back as it was left, unless the command line asks for another one.
TEST(WindowMemoryTest, ARememberedWindowIsTakenUnlessTheCommandLineNamesOne) {
    auto prefs = engine::Preferences::OpenInMemory();
    prefs->SetInt(WindowWidthKey, 1600);
    prefs->SetInt(WindowHeightKey, 900);
    prefs->SetInt(FullscreenKey, 1);
    Options recalled;
    ASSERT_EQ(Parse({}, recalled), -1);
    // The order matters: the command line is parsed first, and RecallWindow then fills in the
    // stored size because no size was asked for.
    RecallWindow(*prefs, recalled);
    EXPECT_EQ(recalled.width, 1600);
    EXPECT_EQ(recalled.height, 900);
    EXPECT_TRUE(recalled.fullscreen);

    Options asked;
    ASSERT_EQ(Parse({"--width", "800", "--height", "600"}, asked), -1);
    // The store still holds 1600 by 900 here, so 800 by 600 can only come from the command line.
    RecallWindow(*prefs, asked);
    EXPECT_EQ(asked.width, 800);
    EXPECT_EQ(asked.height, 600);

    // A damaged or odd stored size is not a reason to open a window nobody can use.
    for (const auto& [w, h] : {std::pair{100, 900}, std::pair{1600, 99999}, std::pair{-5, -5}}) {
        prefs->SetInt(WindowWidthKey, w);
        prefs->SetInt(WindowHeightKey, h);
        Options odd;
        ASSERT_EQ(Parse({}, odd), -1);
        RecallWindow(*prefs, odd);
        // The stored size is taken or dropped as a pair. With 100 by 900 the height alone would be
        // usable, yet the result is the default 1280 by 720 and not 1280 by 900.
        EXPECT_EQ(odd.width, 1280) << w << "x" << h;
        EXPECT_EQ(odd.height, 720) << w << "x" << h;
    }
}

} // namespace app
