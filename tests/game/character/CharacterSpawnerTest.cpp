/*
 * Exercises the spawner that keeps a roster of character templates, stores the chosen index in the
 * preferences and places the chosen character in a level. A test first calls OpenWithSpawner,
 * which fills the roster and leaves a pointer in the fixture; SpawnIntoLevel then loads a second
 * scene and asks the same spawner for a character, so the spawner has to outlive the scene it was
 * created in. The choice lives in two places, the currentCharacter field and the stored
 * "currentCharacter" key, and several tests change one without the other to pin down which is read
 * when.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/physics/Body.hpp"
#include "engine/store/Preferences.hpp"
#include "game/character/CharacterController.hpp"
#include "game/character/CharacterSpawner.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace game::test {
namespace {

/// Character i is named "Character i" and can lift 5 + i objects.
engine::Template CharacterTemplate(int i) {
    // The index is captured by value because the template runs after the roster loop that made it
    // has ended.
    return [i] {
        auto object = std::make_unique<engine::GameObject>("Character " + std::to_string(i));
        CharacterController& controller = BuildCharacter(*object, {.tag = "Player"});
        controller.characterName = "Character " + std::to_string(i);
        controller.LiftCapacity = 5 + i;
        controller.maxSpeed = 2.0f + static_cast<float>(i);
        return object;
    };
}

class CharacterSpawnerTest : public GameTestFixture {
protected:
    /// Opens a scene with a spawner of `roster` characters, followed by a second object.
    CharacterSpawner& OpenWithSpawner(int roster, const std::string& sceneName = "Start") {
        OpenScene(
            [this, roster](engine::Scene& scene) {
                spawner = &scene.CreateObject("Spawner").AddComponent<CharacterSpawner>();
                for (int i = 0; i < roster; ++i) {
                    spawner->characters.push_back(CharacterTemplate(i));
                }
                // Created after the spawner so that a test can check that the spawner's move to
                // the persistent scene leaves its neighbours in place.
                scene.CreateObject("AfterSpawner");
            },
            sceneName);
        return *spawner;
    }

    /// Places the chosen character in a fresh "Level" scene and answers it.
    CharacterController* SpawnIntoLevel() {
        engine.Scenes().Register("Level", [](engine::Scene& scene) { scene.CreateObject("Ground"); });
        engine.Scenes().LoadScene("Level");
        // A frame runs between the load and the spawn so that "Level" is the active scene when the
        // character is placed.
        StepFrames(1);
        spawner->SpawnCharacter();
        // The answer is whatever registered itself as the instance, so null means that nothing was
        // placed.
        return CharacterController::Instance();
    }

    engine::Preferences& Prefs() { return engine.Prefs(); }

    // Null until OpenWithSpawner runs, and not owned here. A test that destroys the spawner must
    // open another before using this again.
    CharacterSpawner* spawner = nullptr;
};

TEST_F(CharacterSpawnerTest, SurvivesSceneLoadsAndLeavesTheRestOfItsSceneAlone) {
    OpenWithSpawner(2);
    EXPECT_EQ(spawner->Object().GetScene(), &engine.Scenes().Persistent());
    ASSERT_NE(engine.Scenes().Active()->Find("AfterSpawner"), nullptr);
    EXPECT_TRUE(engine.Scenes().Active()->Find("AfterSpawner")->IsLive());
    CharacterSpawner* before = CharacterSpawner::Instance();
    ASSERT_NE(SpawnIntoLevel(), nullptr);
    EXPECT_EQ(CharacterSpawner::Instance(), before);
}

TEST_F(CharacterSpawnerTest, FreshInstallReadsAndStoresZero) {
    OpenWithSpawner(4);
    // Checked before CurrentCharacter() is called, since that read is what writes the zero.
    EXPECT_FALSE(Prefs().HasKey(CharacterSpawner::CurrentCharacterString));
    EXPECT_EQ(spawner->CurrentCharacter(), 0);
    EXPECT_TRUE(Prefs().HasKey("currentCharacter"));
    // The default of -5 tells a stored 0 apart from a missing key.
    EXPECT_EQ(Prefs().GetInt("currentCharacter", -5), 0);
}

TEST_F(CharacterSpawnerTest, ChoiceSurvivesARestartAndPlacesThatCharacter) {
    OpenWithSpawner(4);
    spawner->SetCurrentCharacter(3);
    EXPECT_EQ(Prefs().GetInt("currentCharacter"), 3);

    // A new program start: a fresh spawner whose memory says 0 until the menu reads the store.
    engine::GameObject::Destroy(&spawner->Object());
    StepFrames(1);
    OpenWithSpawner(4, "Start again");
    // The field has to be looked at first: the call on the next line copies the stored 3 into it,
    // and the spawn below goes by the field.
    EXPECT_EQ(spawner->currentCharacter, 0);
    EXPECT_EQ(spawner->CurrentCharacter(), 3);

    CharacterController* placed = SpawnIntoLevel();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->CharacterName(), "Character 3");
    EXPECT_EQ(placed->Object().GetScene(), engine.Scenes().Active());
}

TEST_F(CharacterSpawnerTest, PlacesTheCharacterAtPosXAndDefaultPosY) {
    OpenWithSpawner(2);
    // Only posX is set, so the y of -1.6 must come from the spawner's own default.
    spawner->posX = 7.5f;
    CharacterController* placed = SpawnIntoLevel();
    ASSERT_NE(placed, nullptr);
    const engine::Vec3 at = placed->GetTransform().Position();
    EXPECT_FLOAT_EQ(at.x, 7.5f);
    EXPECT_FLOAT_EQ(at.y, -1.6f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    EXPECT_EQ(placed->GetTransform().Parent(), nullptr);
}

TEST_F(CharacterSpawnerTest, TemplateControllerWithoutARun) {
    OpenWithSpawner(4);
    CharacterController* third = spawner->GetCharacterController(2);
    ASSERT_NE(third, nullptr);
    // Index 2 was built with 5 + 2 = 7 objects and a speed of 2.0 + 2 = 4.0.
    EXPECT_EQ(third->GetLiftCapacity(), 7);
    EXPECT_FLOAT_EQ(third->GetMaxSpeed(), 4.0f);
    EXPECT_FALSE(third->Object().IsLive());
    EXPECT_EQ(spawner->GetCharacterController(2), third); // built once, kept
    EXPECT_EQ(CharacterController::Instance(), nullptr);  // the prototype never counts as the character
}

TEST_F(CharacterSpawnerTest, BadIndexesFallBackToCharacterZero) {
    // With four characters the valid indexes are 0 to 3, so 4 is the first one past the end.
    const int32_t bad[] = {-1, 4, 99, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max()};
    OpenWithSpawner(4);
    CharacterController* first = spawner->GetCharacterController(0);
    ASSERT_NE(first, nullptr);
    for (const int32_t index : bad) {
        SCOPED_TRACE("index " + std::to_string(index));
        EXPECT_EQ(spawner->GetCharacterController(index), first);

        // A damaged or older save.
        Prefs().SetInt("currentCharacter", index);
        EXPECT_EQ(spawner->CurrentCharacter(), 0);
        // From the second round on the field still holds 2 from the round before, so a 0 here
        // shows that CurrentCharacter() also corrects the field.
        EXPECT_EQ(spawner->currentCharacter, 0);

        // A valid choice other than 0 goes in first, so that a refused index can be told from one
        // that was replaced by 0.
        spawner->SetCurrentCharacter(2);
        spawner->SetCurrentCharacter(index); // refused
        EXPECT_EQ(spawner->currentCharacter, 2);
        EXPECT_EQ(Prefs().GetInt("currentCharacter"), 2);
    }
    // Set past the setter while the store still holds a valid 2. Getting character 0 shows that
    // the spawn goes by the field and checks its range itself.
    spawner->currentCharacter = 42;
    CharacterController* placed = SpawnIntoLevel();
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->CharacterName(), "Character 0");
}

TEST_F(CharacterSpawnerTest, EmptyRosterPlacesNothing) {
    OpenWithSpawner(0);
    // Index 0 is also the fallback for bad indexes, so it too must be checked against an empty
    // roster.
    EXPECT_EQ(spawner->GetCharacterController(0), nullptr);
    EXPECT_EQ(SpawnIntoLevel(), nullptr);
}

} // namespace
} // namespace game::test
