// The player's settings: stored by the settings panel, kept across a restart, and a damaged stored
// value read as its default with one line on stderr, leaving everything else stored alone.

#include "tests/game/GameTestFixture.hpp"
#include "tests/game/flow/FileStore.hpp"

#include "engine/audio/AudioDevice.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/ObjectNames.hpp"
#include "game/flow/Settings.hpp"
#include "game/menus/SettingsPanel.hpp"
#include "game/scenes/GameScenes.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

namespace game::test {
namespace {
using engine::Key;
namespace fs = std::filesystem;

// One launch of the program on the store in `file`: the main menu comes up, `play` runs, the
// program ends.
void Launch(const fs::path& file, const std::function<void(engine::Engine&)>& play) {
    // The engine lives only as long as this call, so a second Launch on the same file can learn of
    // the first one only through what was stored.
    engine::Engine engine(FileStoreDef(file));
    RegisterScenes(engine.Scenes());
    OpenStartupScene(engine.Scenes(), {});
    // The menu needs a few frames to come up; play must not look for its controls before that.
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    play(engine);
}

// Takes the first control of that name under the active scene's roots and presses it through the
// input. A missing name fails with the name printed, but ASSERT_NE returns from this helper only:
// the calling test goes on with its next line.
void Click(engine::Engine& engine, const char* name) {
    engine::GameObject* control = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        // The assignment inside the condition keeps the hit for use after the loop. When no root
        // holds the name, the last search leaves control null, and so does a scene without roots.
        if ((control = root->FindInSubtree(name)) != nullptr) {
            break;
        }
    }
    ASSERT_NE(control, nullptr) << name;
    engine.GetInput().ClickControl(*control);
    engine.Step();
    engine.Step();
}

// Presses and releases before the first step, so both reach the engine ahead of the same frame.
void Tap(engine::Engine& engine, Key key) {
    engine.GetInput().KeyDown(key);
    engine.GetInput().KeyUp(key);
    engine.Step();
    engine.Step();
}

// Holds a path and no engine, because these tests start engines of their own through Launch and
// may need two in a row on one store. Googletest builds a new fixture object for each test, so
// file is made afresh for each.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Removes the whole folder around the store, so the path must lie in a folder that holds
    // nothing else worth keeping.
    void TearDown() override { fs::remove_all(file.parent_path()); }
    fs::path file = StoreFile("settings-");
};

TEST_F(SettingsStoreTest, VolumesAndKeysChosenInThePanelComeBackAfterARestart) {
    Launch(file, [](engine::Engine& engine) {
        Click(engine, ui::SettingsButton);
        ASSERT_TRUE(SettingsPanel::Instance()->IsOpen());
        // One press takes ten off: two bring the music from 100 to 80, and the single press below
        // brings the sound to 90.
        Click(engine, "MusicDown");
        Click(engine, "MusicDown");
        Click(engine, "SoundDown");
        Click(engine, "ControlsTab");
        // Pressing a binding's button makes the panel wait for a key, so the Tap has to follow
        // directly: J becomes the key for walking left.
        Click(engine, "KeyWalk left");
        Tap(engine, Key::J);
        Click(engine, "PadDeposit");
        Tap(engine, Key::PadX);
        EXPECT_EQ(Settings::MusicVolume(), 80);
        // The device gets the square of the stored share: 80 percent gives 0.8 * 0.8 = 0.64, and
        // 90 percent gives 0.81 in the second launch.
        EXPECT_FLOAT_EQ(engine.Audio().MusicVolume(), 0.64f) << "heard at once";
    });
    Launch(file, [](engine::Engine& engine) {
        EXPECT_EQ(Settings::MusicVolume(), 80);
        EXPECT_EQ(Settings::SoundVolume(), 90);
        EXPECT_FLOAT_EQ(engine.Audio().MusicVolume(), 0.64f) << "the start applies the stored volumes";
        EXPECT_FLOAT_EQ(engine.Audio().EffectsVolume(), 0.81f);
        // Both arrays are indexed by action: 0 is left, 1 right, 2 deposit and 3 pause. Only
        // keys[0] and pads[2] were changed above.
        const KeyBindings keys = Settings::Bindings();
        EXPECT_EQ(keys.keys[0], Key::J);
        EXPECT_EQ(keys.pads[2], Key::PadX);
        EXPECT_EQ(keys.pads[0], Key::PadLeft) << "the others keep their defaults";
    });
}

// Values written by another program, an older version or a damaged disk: each falls back to its
// default with one line naming it, and nothing else stored changes.
TEST_F(SettingsStoreTest, ADamagedSettingIsToldAboutAndReadsAsItsDefault) {
    // Each row spoils one stored value in its own way: the wrong type, a number out of range, a
    // fraction, an unknown name, a reserved key, a keyboard key for the controller, or a key
    // already in use, as D is by walking right.
    const struct {
        const char* key;
        // Goes into the statement as written, so a text value brings its own single quotes while
        // 250 or 0.5 stands as a number.
        const char* sql; // the value as SQL
        const char* named;
    } cases[] = {
        {"musicVolume", "'loud'", "music volume"}, {"musicVolume", "250", "music volume"},
        {"soundVolume", "-3", "sound volume"},     {"soundVolume", "0.5", "sound volume"},
        {"reducedMotion", "7", "reduced-motion"},  {"colourSafe", "'yes'", "colour-safe"},
        {"language", "'klingon'", "language"},     {"language", "3", "language"},
        {"keyLeft", "'Banana'", "key bindings"},   {"keyLeft", "5", "key bindings"},
        {"keyPause", "'Escape'", "key bindings"},  {"keyLeft", "'D'", "key bindings"},
        {"padDeposit", "'Space'", "controller"},   {"padPause", "'PadB'", "controller"},
    };
    for (const auto& c : cases) {
        // Every case runs the same checks, so a failure needs this line to tell which row it came
        // from.
        SCOPED_TRACE(std::string(c.key) + " = " + c.sql);
        // Each case begins with an empty folder; otherwise the damage of the row before would add
        // a second line to stderr.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        {
            // Preferences opens the file first so that the table is there for the raw INSERT
            // below. The block ends its hold on the file before SQLite opens it directly.
            const auto store = engine::Preferences::OpenFile(file);
            store->SetInt("HighScore", 1234);
            // A sound neighbour to the damaged value: it must still read 40 afterwards, except in
            // the rows that overwrite this very key.
            store->SetInt("musicVolume", 40);
        }
        {
            // Raw SQL can write values that the game's own settings code would not store.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            // The first row gives INSERT OR REPLACE INTO preferences VALUES ('musicVolume',
            // 'loud'). OR REPLACE is needed because musicVolume already has a row.
            const std::string sql =
                std::string("INSERT OR REPLACE INTO preferences VALUES ('") + c.key + "', " + c.sql + ")";
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        // Capturing starts before the launch and ends as soon as play runs, so said holds what the
        // start wrote and nothing from the checks or the shutdown.
        testing::internal::CaptureStderr();
        std::string said;
        Launch(file, [&](engine::Engine& engine) {
            said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(engine.Prefs().GetInt("HighScore"), 1234) << "nothing else is lost";
            // In the musicVolume rows the 40 was replaced by the damaged value, so there is no
            // neighbour to compare.
            if (std::string(c.key) != "musicVolume") {
                EXPECT_EQ(Settings::MusicVolume(), 40) << "nor the other settings";
            }
            // From here on the same defaults are expected in every row: for the damaged setting
            // they are the fallback, for the others they show that nothing was touched.
            EXPECT_EQ(Settings::Bindings(), Settings::DefaultBindings());
            EXPECT_EQ(Settings::SoundVolume(), 100);
            EXPECT_FALSE(Settings::ReducedMotion());
            EXPECT_FALSE(Settings::ColourSafe());
            EXPECT_EQ(Settings::Language(), "");
        });
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        // Counting line ends catches a warning given twice, which the search above would let
        // through.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // Put right once: the next start has nothing to say.
    testing::internal::CaptureStderr();
    // The folder still holds the last row's store, padPause as PadB, which has been started once
    // already. Only the repaired value can keep this start silent.
    Launch(file, [](engine::Engine&) {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// These tests need a running game but no restart, so they use the fixture's engine instead of
// Launch.
class SettingsTest : public GameTestFixture {};

TEST_F(SettingsTest, BindingAKeyInUseSwapsTheTwoActionsAndTheFixedKeysCannotBeTaken) {
    StartGame();
    // D belongs to walking right at first, so the two actions trade keys: left gets D and right
    // gets A. No action is left without a key.
    ASSERT_TRUE(Settings::Bind(BoundAction::Left, Key::D));
    KeyBindings b = Settings::Bindings();
    EXPECT_EQ(b.keys[0], Key::D);
    EXPECT_EQ(b.keys[1], Key::A) << "right takes left's old key";
    for (const Key fixed : {Key::Left, Key::Right, Key::Enter, Key::Escape, Key::Tab, Key::Other}) {
        EXPECT_FALSE(Settings::Bind(BoundAction::Deposit, fixed)) << engine::KeyName(fixed);
    }
    EXPECT_FALSE(Settings::Bind(BoundAction::Pause, Key::PadB)) << "B always backs out";
    // PadA belonged to deposit, so deposit takes over PadStart, the old button of pause.
    ASSERT_TRUE(Settings::Bind(BoundAction::Pause, Key::PadA));
    // b is a copy taken before the second Bind, so it has to be read again.
    b = Settings::Bindings();
    EXPECT_EQ(b.pads[3], Key::PadA);
    EXPECT_EQ(b.pads[2], Key::PadStart);
    EXPECT_EQ(b.keys[2], Key::Space) << "a controller button leaves the keyboard alone";
}

TEST_F(SettingsTest, TheLanguageRowGoesRoundEveryLanguageByItsOwnName) {
    StartGame();
    ASSERT_TRUE(ShowScreen("settings"));
    StepFrames(1);
    // The same label is read after each click, so the panel has to change its text in place.
    const engine::Label* shown = SettingsPanel::Instance()->LanguageValue.Get();
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> seen;
    std::vector<std::string> stored;
    // There are ten choices, and each pass notes the current one before clicking on. The tenth
    // click therefore leads from the last language back to the first.
    for (int i = 0; i < 10; ++i) {
        seen.push_back(shown->text);
        stored.push_back(Settings::Language());
        engine.GetInput().ClickControl(*FindInScene("Language"));
        StepFrames(2);
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"System", "English", "Deutsch", "Français", "Español", "Italiano",
                                        "Português (Brasil)", "Nederlands", "Polski", "Русский"}));
    // Entries at the same position belong together: the row shows "Português (Brasil)" while pt_BR
    // is stored.
    EXPECT_EQ(stored,
              (std::vector<std::string>{"", "en", "de", "fr", "es", "it", "pt_BR", "nl", "pl", "ru"}));
    // A missing key would read as "?" and fail, so the system's choice has to be stored too.
    EXPECT_EQ(engine.Prefs().GetString(Settings::LANGUAGE, "?"), "") << "round to the system's again";
}

// A finger on the volume bar sets the volume where it presses and follows as it slides; what it
// leaves is stored once, when it lets go.
TEST_F(SettingsTest, AFingerSlidingOnTheVolumeBarSetsTheVolumeWhereItIs) {
    StartGame();
    ASSERT_TRUE(ShowScreen("settings"));
    StepFrames(1);
    engine::GameObject& bar = *FindInScene("MusicSlider");
    const engine::Rect r = bar.GetComponent<engine::UiElement>()->CanvasRect();
    // Turns a share of the bar's width into a window position at half its height: 0 is the left
    // end, 1 the right end, and 0.25 lies a quarter of the width left of the centre. Shares
    // outside 0 to 1 land beside the bar.
    const auto at = [&](float fraction) {
        const engine::Vec2 canvas{r.center.x + (fraction - 0.5f) * r.size.x, r.center.y};
        // The rectangle is in canvas units while the pointer speaks in window positions, so the
        // renderer's size is needed to convert.
        return engine::CanvasMetrics::ToWindow(canvas, engine.GetRenderer().Width(),
                                               engine.GetRenderer().Height());
    };
    engine.GetInput().PointerDown(at(0.25f), 3);
    StepFrames(1);
    EXPECT_FLOAT_EQ(engine.Audio().MusicVolume(), 0.0625f) << "heard at once (a quarter of the bar)";
    EXPECT_EQ(Settings::MusicVolume(), 100) << "not stored while the finger is down";
    engine.GetInput().PointerMove(at(0.5f), 3);
    StepFrames(1);
    // Half of the bar is 50 percent, and 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(engine.Audio().MusicVolume(), 0.25f);
    // The finger keeps hold of the bar after leaving it, and a share of -0.2 counts as 0.
    engine.GetInput().PointerMove(at(-0.2f), 3); // past the left end
    StepFrames(1);
    engine.GetInput().PointerUp(at(-0.2f), 3);
    StepFrames(1);
    EXPECT_EQ(Settings::MusicVolume(), 0);
    EXPECT_EQ(engine.Audio().MusicVolume(), 0.0f);
    EXPECT_EQ(SettingsPanel::Instance()->MusicValue->text, "0%");
    EXPECT_EQ(Settings::SoundVolume(), 100) << "the other bar is left alone";
}

TEST_F(SettingsTest, EscapeOnTheMenuAsksBeforeTheGameEnds) {
    StartGame();
    TapKey(Key::Escape, 2);
    ASSERT_TRUE(FindInScene(ui::QuitPanel)->ActiveSelf());
    // Opening the question must not end the game by itself; only its confirm button does, at the
    // end of this test.
    EXPECT_FALSE(engine.QuitRequested());
    TapKey(Key::Escape, 2);
    EXPECT_FALSE(FindInScene(ui::QuitPanel)->ActiveSelf()) << "Escape again plays on";
    TapKey(Key::PadB, 2);
    ASSERT_TRUE(FindInScene(ui::QuitPanel)->ActiveSelf()) << "so does a controller's B";
    TapKey(Key::PadA, 2);
    EXPECT_FALSE(FindInScene(ui::QuitPanel)->ActiveSelf()) << "A presses Play on, where the focus waits";
    EXPECT_FALSE(engine.QuitRequested());

    ASSERT_TRUE(ShowScreen("settings"));
    StepFrames(1);
    TapKey(Key::Escape, 2);
    EXPECT_FALSE(SettingsPanel::Instance()->IsOpen());
    EXPECT_FALSE(FindInScene(ui::QuitPanel)->ActiveSelf()) << "Escape on the settings only closes them";

    // The other way to the question is the menu's own button, and from there the confirm ends the
    // game.
    engine.GetInput().ClickControl(*FindInScene(ui::QuitButton));
    StepFrames(2);
    engine.GetInput().ClickControl(*FindInScene("QuitConfirmButton"));
    StepFrames(1);
    EXPECT_TRUE(engine.QuitRequested());
}

} // namespace
} // namespace game::test
