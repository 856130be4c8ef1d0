// A sign-in while another program holds the preferences database: the attempt still ends, the menu is
// usable, and once the database is free again the menu signs in and out as ever.

#include "tests/game/flow/FileStore.hpp"
#include "tests/sdk/StandInService.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/store/Preferences.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/services/AuthenticationController.hpp"
#include "sdk/gameservice/SignInScreen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace game::test {
namespace {

namespace fs = std::filesystem;
using sdk::gameservice::SignInScreen;

// Runs its own engine over a preferences file on disk, because a second program can hold a file
// but not a store that lives in this process's memory.
class SignInStoreFailureTest : public testing::Test {
protected:
    SignInStoreFailureTest() : file(StoreFile("cratefall-signinstore-")), engine(FileStoreDef(file)) {
        engine::Locale::SetCurrent("en_US");
    }
    // Removes the folder around the file, so whatever the database put beside it goes as well.
    ~SignInStoreFailureTest() override { fs::remove_all(file.parent_path()); }

    void Start() {
        RegisterScenes(engine.Scenes());
        OpenStartupScene(engine.Scenes(), {});
        engine.Step();
        engine.Step();
    }
    void Pass(double seconds) { sdk::test::StandInService::Pass(engine, seconds); }
    // Looks through all loaded scenes and returns the first match, hidden or not. Shown()
    // therefore asks separately whether the object is active.
    engine::GameObject* Control(std::string_view name) {
        for (engine::Scene* s : engine.Scenes().Loaded()) {
            for (const auto& root : s->Roots()) {
                if (engine::GameObject* found = root->FindInSubtree(name)) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    bool Shown(std::string_view name) {
        engine::GameObject* o = Control(name);
        return o != nullptr && o->ActiveInHierarchy();
    }
    void Click(std::string_view name) {
        engine::GameObject* control = Control(name);
        // An ASSERT in a helper leaves just the helper: the test goes on after a missing control,
        // with the failure recorded.
        ASSERT_NE(control, nullptr) << name;
        engine.GetInput().ClickControl(*control);
        engine.Step();
    }
    // The first wait lets the service's screen open, the second lets the answer to Confirm arrive,
    // and the last step gives the menu a frame to react.
    void SignInAs(const std::string& name) {
        Click("SignInButton");
        Pass(0.3);
        ASSERT_NE(SignInScreen::Showing(), nullptr);
        SignInScreen::Showing()->SetName(name);
        SignInScreen::Showing()->Confirm();
        Pass(0.3);
        engine.Step();
    }
    void StepFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.Step();
        }
    }

    // Members are built in the order they are declared, and the engine's definition is made from
    // this path, so file has to stay above engine.
    fs::path file;
    engine::Engine engine;
    sdk::test::StandInService service;
};

TEST_F(SignInStoreFailureTest, ASignInWhoseFlagCannotBeStoredEndsAndTheMenuWorksAfterwards) {
    Start();
    std::string warnings;
    {
        // Holds the database until the closing brace, so the whole sign-in, including the attempt
        // to store its flag, happens while the store cannot be written.
        SecondProgram other(file);
        testing::internal::CaptureStderr();
        SignInAs("Ada");
        warnings = testing::internal::GetCapturedStderr();
    }
    ASSERT_NE(AuthenticationController::Instance(), nullptr);
    // IsSigningIn() is true once an attempt has ended, not while it runs.
    EXPECT_TRUE(AuthenticationController::Instance()->IsSigningIn()) << "the attempt has finished";
    EXPECT_TRUE(Shown("SignOutButton")) << "the service did sign the player in";
    StepFrames(130);
    EXPECT_FALSE(Shown("LoadingOverlay")) << "the menu is not left covered";
    // The quoted key has to appear in the warning, so a general message about the database would
    // not be enough.
    EXPECT_NE(warnings.find("\"signIn\""), std::string::npos) << "names what was not saved:\n" << warnings;
    EXPECT_FALSE(Shown("SignInConfirmationPanel")) << "a signed-in player is not asked to sign in";

    // The database is free again: the menu signs out and in, and both are stored.
    Click("SignOutButton");
    // The flag is 2 for signed out and 1 for signed in. Reading 2 here and 1 below shows that
    // writing works again after the failure.
    EXPECT_EQ(engine.Prefs().GetInt(GameManager::SIGNIN), 2);
    StepFrames(130);
    testing::internal::CaptureStderr();
    SignInAs("Ada");
    // Nothing at all may be printed this time: a warning here would mean that the store had not
    // recovered.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(engine.Prefs().GetInt(GameManager::SIGNIN), 1);
    EXPECT_TRUE(Shown("SignOutButton"));
}

} // namespace
} // namespace game::test
