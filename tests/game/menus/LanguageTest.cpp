// The language chosen in the settings: it shows at once, it is stored for the next start, and a name
// the game does not speak changes nothing.

#include "tests/game/GameTestFixture.hpp"

#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Label.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MainMenu.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace game::test {
namespace {

// Checks which language the menu speaks by reading the caption of its play button. A test starts
// Translation first, then the game, changes the language through MainMenu, and lets two frames
// pass before it reads the caption again. The LANG variable and the catalogue folder belong to the
// whole process, so the constructor sets them and the destructor puts them back for the tests that
// follow.
class LanguageTest : public GameTestFixture {
protected:
    LanguageTest() {
        const char* lang = std::getenv("LANG");
        // Copied into a string of its own, because setenv may invalidate the pointer that getenv
        // returned.
        savedLang = lang != nullptr ? std::optional<std::string>(lang) : std::nullopt;
        setenv("LANG", "C.UTF-8", 1); // the system asks for nothing in particular: English
        engine::Translation::SetFolder(CRATEFALL_BUILD_CATALOGS);
    }
    ~LanguageTest() override {
        engine::Translation::SetFolder({});
        // A LANG that was not set must be removed again, not left at the test's value.
        if (savedLang) {
            setenv("LANG", savedLang->c_str(), 1);
        } else {
            unsetenv("LANG");
        }
    }
    // Looks the button up afresh on each call, so no pointer is kept across a language change.
    // Without a button it gives an empty caption, and the comparison fails instead of crashing.
    std::string PlayCaption() {
        engine::GameObject* play = FindInScene("PlayButton");
        return play != nullptr ? play->FindChild("Caption")->GetComponent<engine::Label>()->text : "";
    }
    std::optional<std::string> savedLang;
};

TEST_F(LanguageTest, TheSettingsLanguageShowsAtOnceAndIsKeptForTheNextStart) {
    engine::Translation::Start(""); // as the program starts, without --locale
    StartGame();
    EXPECT_EQ(PlayCaption(), "PLAY");

    ASSERT_TRUE(MainMenu::Instance()->ChangeLanguage("ru"));
    StepFrames(2);
    EXPECT_EQ(PlayCaption(), "ИГРАТЬ");
    EXPECT_EQ(engine.Prefs().GetString(GameManager::LANGUAGE), "ru");
    // Rules out the English form without fixing how Russian groups its digits; German below is
    // checked exactly.
    EXPECT_NE(engine::Locale::FormatN0(1200), "1,200") << "Russian text, English numbers";
    ASSERT_TRUE(MainMenu::Instance()->ChangeLanguage("de"));
    StepFrames(2);
    EXPECT_EQ(engine::Locale::FormatN0(1200), "1.200") << "numbers read as the language shown";
    // Back to Russian, so that the refused name below has a choice other than the default to leave
    // alone.
    ASSERT_TRUE(MainMenu::Instance()->ChangeLanguage("ru"));
    StepFrames(2);

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(MainMenu::Instance()->ChangeLanguage("klingon"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"klingon\" is not a language"),
              std::string::npos);
    StepFrames(2);
    EXPECT_EQ(engine.Prefs().GetString(GameManager::LANGUAGE), "ru") << "the stored choice stays";
    EXPECT_EQ(PlayCaption(), "ИГРАТЬ");

    ASSERT_TRUE(MainMenu::Instance()->ChangeLanguage(""));
    StepFrames(2);
    EXPECT_EQ(PlayCaption(), "PLAY") << "\"\" follows the system again";
}

TEST_F(LanguageTest, TheCommandLinesLanguageWinsOverTheSettings) {
    // Stored Polish, Starting German and an English system differ from one another, so the caption
    // tells which of them won.
    engine.Prefs().SetString(GameManager::LANGUAGE, "pl");
    engine::Translation::Start("de_DE");
    StartGame();
    EXPECT_EQ(PlayCaption(), "SPIELEN");
    // The change succeeds although the text on screen stays German, so the return value does not
    // mean that the language shown has changed.
    ASSERT_TRUE(MainMenu::Instance()->ChangeLanguage("ru"));
    StepFrames(2);
    EXPECT_EQ(PlayCaption(), "SPIELEN") << "for this run; the choice is stored for the next";
    EXPECT_EQ(engine.Prefs().GetString(GameManager::LANGUAGE), "ru");
}

} // namespace
} // namespace game::test
