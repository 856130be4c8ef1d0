/*
 * Checks what follows when falling objects, the carried stack, the character and the bottom line
 * touch: lives, hearts, score, stack, floating texts, sounds and the end of the run. OpenLevel
 * builds a small level and stores pointers into it, so it comes before Drop and before the state a
 * test sets by hand. Most tests then call OnTriggerBegin themselves, which tries one contact from
 * one side without physics; a few step frames and let physics find the contacts. A table covers
 * single contacts, and the tests after it cover sequences such as stacking, depositing and
 * contacts after game over. The sound log is cleared just before the contacts whose sounds matter,
 * since it would otherwise still hold earlier ones.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/ui/Label.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

engine::ColliderDef Trigger(float width, float height) {
    engine::ColliderDef def;
    def.size = {width, height};
    return def;
}

// Returns a factory, so each call builds a new object. Without gravity the text does not drop away
// from where it was placed.
engine::Template FloatingTextTemplate() {
    return [] {
        auto object = std::make_unique<engine::GameObject>("Floating Text");
        engine::BodyDef def;
        def.gravityScale = 0.0f;
        object->AddComponent<engine::Body>(def);
        object->AddComponent<engine::WorldText>();
        return object;
    };
}

/// A falling object as the spawner's templates make them: body, trigger, sprite, hidden explosion, Box.
engine::Template FallingTemplate(std::string name, std::string tag, float fallSpeed) {
    // The captures are copies, because the factory is called after this function has returned and
    // its parameters are gone.
    return [name, tag, fallSpeed] {
        auto object = std::make_unique<engine::GameObject>(name);
        object->tag = tag;
        engine::BodyDef def;
        def.gravityScale = 0.0f;
        // The speed is given as a positive number and turned downwards here: 6 becomes a velocity
        // of -6. With 0 the object hangs where it was dropped, which suits tests that make the
        // contact by hand.
        object->AddComponent<engine::Body>(def).SetVelocity({0.0f, -fallSpeed});
        object->AddComponent<engine::Collider>(Trigger(1.0f, 1.0f));
        object->AddComponent<engine::Sprite>();
        // Hidden at first, so that Exploded can tell an explosion by this child being shown.
        object->CreateChild("Explosion").SetActive(false);
        object->AddComponent<Box>().FloatingTextTemplate = FloatingTextTemplate();
        return object;
    };
}

// Gives the object's name only. Any tag other than the two boxes ends up as "Bomb", including the
// table's "Untagged", whose tag itself is left alone.
const char* NameOfTag(const std::string& tag) {
    if (tag == "NormalBox") {
        return "Normal Box";
    }
    return tag == "Bonus" ? "Bonus" : "Bomb";
}

// 882 zero samples, so the clip is silent. Only its name matters, as that is what the play log is
// compared with.
std::shared_ptr<engine::AudioClip> Clip(const char* name) {
    return std::make_shared<engine::AudioClip>(name, std::vector<int16_t>(2 * 441, 0));
}

class BoxRulesTest : public GameTestFixture {
protected:
    /// A level with every manager the rules talk to, a character at the origin and the bottom line below.
    void OpenLevel() {
        OpenScene([this](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);

            scores = &AddScoreDisplay(scene);

            engine::GameObject& audio = scene.CreateObject("Sound");
            auto& sounds = audio.AddComponent<SoundManager>();
            // Makes one child with its own source per clip. The clip's name is the word that later
            // appears in the log, so it must match the expected lists below the fixture.
            const auto source = [&audio](const char* clip) {
                auto& s = audio.CreateChild(clip).AddComponent<engine::AudioSource>();
                s.clip = Clip(clip);
                return &s;
            };
            sounds.CollectObjectSound = source("collect");
            sounds.ExplodeSound = source("explode");
            sounds.CollectObjectSound2 = source("chest");

            spawner = &AddIdleSpawner(scene);
            collected = &scene.CreateObject("Collected").AddComponent<CollectedObjects>();

            CharacterParts player{.tag = "Player", .collider = Trigger(2.0f, 2.0f)};
            player.body.lockY = true;
            character = &AddCharacter(scene, player);

            engine::GameObject& bottom = scene.CreateObject("Bottom");
            bottom.tag = "Destroyer";
            // Thirty units below the character, so objects dropped near the stack do not touch it.
            // The collider is wide enough to meet boxes dropped at x 20 as well.
            bottom.GetTransform().SetLocalPosition({0.0f, -30.0f, 0.0f});
            destroyer = &bottom.AddComponent<engine::Collider>(Trigger(200.0f, 1.0f));
        });
    }

    /// Drops an object of `tag` at `at`, listed as falling like the spawner's own drops.
    engine::GameObject& Drop(const std::string& tag, engine::Vec3 at, float fallSpeed = 0.0f) {
        engine::GameObject& o = engine::Instantiate(FallingTemplate(NameOfTag(tag), tag, fallSpeed), at);
        // The list is filled by hand because the object did not come from the spawner; without
        // this, Listed could not show whether a rule took it off.
        spawner->ObjectsInScene.emplace_back(&o);
        return o;
    }

    // Joins the texts of all direct children with "|", so a second text cannot go unnoticed: "10"
    // shown twice reads "10|10" and fails a comparison with "10".
    static std::string TextOn(const engine::GameObject& o) {
        std::string texts;
        for (const engine::Transform* child : o.GetTransform().Children()) {
            if (const auto* t = child->Object().GetComponent<engine::WorldText>()) {
                texts += texts.empty() ? t->text : "|" + t->text;
            }
        }
        return texts;
    }

    // All three signs must agree: sprite hidden, explosion shown, collider off. A half-done
    // explosion therefore counts as none. It may only be asked of objects built by
    // FallingTemplate, as the parts are used without a null check.
    static bool Exploded(const engine::GameObject& o) {
        return !o.GetComponent<engine::Sprite>()->visible && o.FindChild("Explosion")->ActiveSelf() &&
               !o.GetComponent<engine::Collider>()->Enabled();
    }

    bool Listed(const engine::GameObject& o) const {
        // Compares addresses, so a different object with the same name or tag does not count as
        // listed.
        return std::any_of(spawner->ObjectsInScene.begin(), spawner->ObjectsInScene.end(),
                           [&o](const auto& h) { return h.Get() == &o; });
    }

    int HeartsShown() const {
        return static_cast<int>(std::count_if(scores->Hearts.begin(), scores->Hearts.end(),
                                              [](const auto& h) { return h->ActiveSelf(); }));
    }

    // Lights the first `lives` hearts and darkens the rest; 2 of 3 gives on, on, off. Tests that
    // set the lives by hand call this too, so that display and count agree before the contact.
    void ShowHearts(int lives) {
        for (size_t i = 0; i < scores->Hearts.size(); ++i) {
            scores->Hearts[i]->SetActive(static_cast<int>(i) < lives);
        }
    }

    std::vector<std::string> Sounds() { return engine.Audio().PlayLog(); }

    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    ObjectSpawner* spawner = nullptr;
    CollectedObjects* collected = nullptr;
    CharacterController* character = nullptr;
    engine::Collider* destroyer = nullptr;
};

// One row per rule and edge: the situation, then what must follow.
struct RuleCase {
    // Also becomes the name of the generated test, so it must be unique and made of letters,
    // digits and underscores only.
    const char* name;
    const char* thisTag;
    const char* otherTag; // "Player" and "Destroyer" are the level's own colliders
    bool thisIsTop;       // `activated`
    int32_t lives;
    // Copied to the character's total without building a real stack. A top refuses at 10 and also
    // above it, as the row with 12 shows.
    int32_t carried;
    int64_t score;
    // The score stored when a bomb takes the last life. With -1 before and a score of 1234 it
    // becomes 1234; with 300 before it stays 300. A missed box that takes the last life leaves it
    // at -1.
    int64_t firstLifeGoneBefore;

    bool explodes;
    // A caught bonus raises 2 lives to 3, but 3 stay 3.
    int32_t livesAfter;
    int heartsAfter;
    int32_t carriedAfter;
    // What a catch is worth depends on the score before it: a box adds 10 at score 0 and 80 at
    // 20000, a bonus adds 100 at 0 and 200 at 600. The total stops at 999999999, so 999999990 plus
    // 80 ends there while the text still reads "80".
    int64_t scoreAfter;
    // "FULL" appears on the top that refuses, whereas the points or "1 Life" appear on the object
    // that was caught.
    const char* textOnThis;
    // Compared only when the other side is a dropped object; for "Player" and "Destroyer" the
    // value is not looked at.
    const char* textOnOther;
    std::vector<std::string> sounds;
    bool gameOver;
    int64_t firstLifeGoneAfter;
};

// GoogleTest finds this by argument lookup and prints a failing row by its name instead of as raw
// bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture knows nothing of parameters, so the interface that supplies GetParam is added
// here.
class RuleTableTest : public BoxRulesTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTableTest, AppliesTheFirstMatchingRule) {
    const RuleCase& c = GetParam();
    OpenLevel();
    character->SetLifes(c.lives);
    character->TotalObjects = c.carried;
    // Kept in step with the count, so the character is not left carrying objects and empty-handed
    // at once.
    character->HasObject = c.carried > 0;
    character->SetFirstLifeGoneAt(c.firstLifeGoneBefore);
    ShowHearts(c.lives);
    scores->SetScore(c.score);

    // Away from the character and the bottom line, and with no speed. No frame is stepped in this
    // test, so the contact made by hand is the only one.
    engine::GameObject& self = Drop(c.thisTag, {10.0f, 10.0f, 0.0f});
    Box& box = *self.GetComponent<Box>();
    box.activated = c.thisIsTop;
    const std::string otherTag = c.otherTag;
    // Stays null for the level's own colliders, which is how the text check further down knows to
    // skip them.
    engine::Collider* other = nullptr;
    engine::GameObject* otherObject = nullptr;
    if (otherTag == "Player") {
        other = character->Object().GetComponent<engine::Collider>();
    } else if (otherTag == "Destroyer") {
        other = destroyer;
    } else {
        otherObject = &Drop(otherTag, {10.0f, 12.0f, 0.0f});
        otherObject->tag = otherTag; // "Untagged" rows keep their odd tag
        other = otherObject->GetComponent<engine::Collider>();
    }
    engine.Audio().ClearLog();

    // Only this object's Box is told of the contact. The other side does not react, so all changes
    // below come from the one rule.
    box.OnTriggerBegin(*other);

    EXPECT_EQ(Exploded(self), c.explodes);
    // An explosion takes the object off the falling list. In all other rows it stays listed, even
    // as the top, because Drop put it there and it was never caught.
    EXPECT_EQ(Listed(self), !c.explodes);
    EXPECT_EQ(character->Lifes(), c.livesAfter);
    // Checked apart from the lives, since the hearts are a display of their own that a rule could
    // forget to update.
    EXPECT_EQ(HeartsShown(), c.heartsAfter);
    EXPECT_EQ(character->GetTotalObjects(), c.carriedAfter);
    EXPECT_EQ(scores->Score(), c.scoreAfter);
    EXPECT_EQ(TextOn(self), c.textOnThis);
    if (otherObject != nullptr) {
        EXPECT_EQ(TextOn(*otherObject), c.textOnOther);
    }
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(manager->GameState() == GameManager::GAMEOVER, c.gameOver);
    EXPECT_EQ(character->FirstLifeGoneAt(), c.firstLifeGoneAfter);
}

using S = std::vector<std::string>;
// The expected logs are compared as whole lists, so an extra or repeated sound fails as well as a
// missing one.
const S none{};
const S boom{"explode"};
const S collect{"collect"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, RuleTableTest, ::testing::Values(
    //        name                          this         other        top    lives carried score      first  | expl  lives hearts carried score       this    other    sounds  over   first
    RuleCase{"A1_BombHitsPlayerAt3",        "Bomb",      "Player",    false, 3,    0,      0,         -1,      true,  2,    2,     0,      0,          "",     "",      boom,   false, -1},
    RuleCase{"A1_BombHitsPlayerAt2",        "Bomb",      "Player",    false, 2,    4,      70,        -1,      true,  1,    1,     4,      70,         "",     "",      boom,   false, -1},
    RuleCase{"A2_BombTakesLastLife",        "Bomb",      "Player",    false, 1,    0,      1234,      -1,      true,  0,    0,     0,      1234,       "",     "",      boom,   true,  1234},
    RuleCase{"A2_EarlierRecordIsKept",      "Bomb",      "Player",    false, 1,    0,      5000,      300,     true,  0,    0,     0,      5000,       "",     "",      boom,   true,  300},
    RuleCase{"A3_BombReachesBottom",        "Bomb",      "Destroyer", false, 1,    0,      10,        -1,      true,  1,    1,     0,      10,         "",     "",      boom,   false, -1},
    RuleCase{"A4_BombPassesTheStack",       "Bomb",      "NormalBox", false, 3,    2,      10,        -1,      false, 3,    3,     2,      10,         "",     "",      none,   false, -1},
    RuleCase{"A4_BombAsTopStillOnlyBombs",  "Bomb",      "NormalBox", true,  3,    2,      10,        -1,      false, 3,    3,     2,      10,         "",     "",      none,   false, -1},
    RuleCase{"B1_BoxMissedAt3",             "NormalBox", "Destroyer", false, 3,    0,      10,        -1,      true,  2,    2,     0,      10,         "",     "",      boom,   false, -1},
    RuleCase{"B2_BoxMissedOnLastLife",      "NormalBox", "Destroyer", false, 1,    0,      900,       -1,      true,  0,    0,     0,      900,        "",     "",      boom,   true,  -1},
    RuleCase{"C1_BonusPastTheBottom",       "Bonus",     "Destroyer", false, 2,    0,      0,         -1,      false, 2,    2,     0,      0,          "",     "",      none,   false, -1},
    RuleCase{"C1_FallingBoxMeetsTheTop",    "NormalBox", "NormalBox", false, 3,    1,      0,         -1,      false, 3,    3,     1,      0,          "",     "",      none,   false, -1},
    RuleCase{"C2_FullStackRefusesBox",      "NormalBox", "NormalBox", true,  3,    10,     0,         -1,      false, 3,    3,     10,     0,          "FULL", "",      none,   false, -1},
    RuleCase{"C2_FullStackRefusesBomb",     "NormalBox", "Bomb",      true,  3,    10,     0,         -1,      false, 3,    3,     10,     0,          "FULL", "",      none,   false, -1},
    RuleCase{"C2_FullStackRefusesBonus",    "Bonus",     "Bonus",     true,  2,    12,     0,         -1,      false, 2,    2,     12,     0,          "FULL", "",      none,   false, -1},
    RuleCase{"C3_TopCatchesBoxAtZero",      "NormalBox", "NormalBox", true,  3,    1,      0,         -1,      false, 3,    3,     2,      10,         "",     "10",    collect, false, -1},
    RuleCase{"C3_TopCatchesBoxAtTier8",     "Bonus",     "NormalBox", true,  3,    9,      20000,     -1,      false, 3,    3,     10,     20080,      "",     "80",    collect, false, -1},
    RuleCase{"C3_CatchIsCappedByTheScore",  "NormalBox", "NormalBox", true,  3,    3,      999999990, -1,      false, 3,    3,     4,      999999999,  "",     "80",    collect, false, -1},
    RuleCase{"C4_TopCatchesBonusAt2Lives",  "NormalBox", "Bonus",     true,  2,    1,      600,       -1,      false, 3,    3,     2,      800,        "",     "1 Life", collect, false, -1},
    RuleCase{"C4_BonusAt3LivesGivesNoLife", "NormalBox", "Bonus",     true,  3,    1,      0,         -1,      false, 3,    3,     2,      100,        "",     "1 Life", collect, false, -1},
    RuleCase{"C5_TopMeetsThePlayer",        "NormalBox", "Player",    true,  3,    1,      0,         -1,      false, 3,    3,     1,      0,          "",     "",      none,   false, -1},
    RuleCase{"C5_TopMeetsABomb",            "NormalBox", "Bomb",      true,  3,    1,      0,         -1,      false, 3,    3,     1,      0,          "",     "",      none,   false, -1},
    RuleCase{"C5_TopMeetsAnythingElse",     "NormalBox", "Untagged",  true,  3,    1,      0,         -1,      false, 3,    3,     1,      0,          "",     "",      none,   false, -1}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(BoxRulesTest, ExplosionLastsTwoSecondsAndTriggersNothingMore) {
    OpenLevel();
    engine::GameObject& bomb = Drop("Bomb", {10.0f, 10.0f, 0.0f}, 3.0f);
    // The handle turns false once the object is destroyed; the plain reference could not show
    // that.
    const engine::Handle<engine::GameObject> handle(&bomb);
    // At the bottom line a bomb explodes without costing a life, which is why all 3 lives remain
    // below.
    bomb.GetComponent<Box>()->OnTriggerBegin(*destroyer);
    EXPECT_EQ(bomb.GetComponent<engine::Body>()->Velocity(), (engine::Vec2{0.0f, 0.0f}));
    // The second contact would cost a life if the bomb were still live. Lives and the sound log
    // together show that it was ignored.
    bomb.GetComponent<Box>()->OnTriggerBegin(*character->Object().GetComponent<engine::Collider>());
    EXPECT_EQ(character->Lifes(), 3);
    EXPECT_EQ(Sounds(), boom);
    // At sixty frames a second the explosion ends at frame 120: after 119 frames the object must
    // still exist, and two frames later it must be gone.
    StepFrames(119);
    // Fatal on purpose: the next line uses the reference, which would dangle if the bomb had
    // already been destroyed.
    ASSERT_TRUE(handle);
    EXPECT_TRUE(Exploded(bomb));
    StepFrames(2);
    EXPECT_FALSE(handle);
}

TEST_F(BoxRulesTest, TopHandsItsRoleToTheCaughtObject) {
    OpenLevel();
    engine::GameObject& top = Drop("NormalBox", {0.0f, 5.0f, 0.0f});
    // The empty-handed character catches this one, which makes it the top and lets its Box catch
    // the next.
    character->OnTriggerBegin(*top.GetComponent<engine::Collider>());
    engine::GameObject& caught = Drop("NormalBox", {0.0f, 7.0f, 0.0f});
    top.GetComponent<Box>()->OnTriggerBegin(*caught.GetComponent<engine::Collider>());

    EXPECT_FALSE(top.GetComponent<Box>()->activated);
    // The old top stops colliding and the caught object goes on, so the stack has one catching
    // point, at its upper end.
    EXPECT_FALSE(top.GetComponent<engine::Collider>()->Enabled());
    EXPECT_TRUE(caught.GetComponent<Box>()->activated);
    EXPECT_TRUE(caught.GetComponent<engine::Collider>()->Enabled());
    // A carried object has no body of its own any more and moves with its parent.
    EXPECT_EQ(caught.GetComponent<engine::Body>(), nullptr);
    // Objects caught by the stack hang under PlayerPosition, while the first one, caught by the
    // character, hangs under the character itself.
    EXPECT_EQ(caught.GetTransform().Parent(), &character->PlayerPosition->GetTransform());
    EXPECT_FALSE(Listed(caught));
    ASSERT_EQ(collected->QueueSize(), 2);
    EXPECT_EQ(scores->WeightText->text, "2/10");
    // The queue gives the objects back in the order they were caught, oldest first, and returns
    // null once it is empty.
    EXPECT_EQ(collected->DeQueue(), &top);
    EXPECT_EQ(collected->DeQueue(), &caught);
    EXPECT_EQ(collected->DeQueue(), nullptr);
}

TEST_F(BoxRulesTest, EmptyHandedCharacterCatchesTheFirstObject) {
    struct Case {
        const char* tag;
        int32_t lives;
        int64_t score;
        int32_t livesAfter;
        int64_t scoreAfter;
        const char* text;
    };
    // The rows cover both point levels of a box and a bonus with and without room for another
    // life: at 2 lives it gives the third, at 3 it gives points only.
    const Case cases[] = {
        {"NormalBox", 3, 0, 3, 10, "10"},
        {"NormalBox", 1, 20000, 1, 20080, "80"},
        {"Bonus", 3, 600, 3, 800, "1 Life"},
        {"Bonus", 2, 0, 3, 100, "1 Life"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at score " + std::to_string(c.score));
        // Builds a new level for each row and with it resets the fixture's pointers, so no stack
        // or score carries over.
        OpenLevel();
        character->SetLifes(c.lives);
        scores->SetScore(c.score);
        engine::GameObject& falling = Drop(c.tag, {0.0f, 3.0f, 0.0f}, 2.0f);
        character->OnTriggerBegin(*falling.GetComponent<engine::Collider>());

        EXPECT_EQ(character->GetTotalObjects(), 1);
        EXPECT_TRUE(character->HasObjects());
        EXPECT_EQ(character->Lifes(), c.livesAfter);
        EXPECT_EQ(scores->Score(), c.scoreAfter);
        EXPECT_EQ(TextOn(falling), c.text);
        EXPECT_EQ(Sounds(), collect);
        EXPECT_EQ(falling.GetTransform().Parent(), &character->GetTransform());
        // The catch sets the place: the object was dropped at height 3 but sits 4.5 above the
        // character, the first place in the stack.
        EXPECT_EQ(falling.GetTransform().LocalPosition(), (engine::Vec3{0.0f, 4.5f, 0.0f}));
        EXPECT_EQ(falling.GetComponent<engine::Body>(), nullptr);
        EXPECT_TRUE(falling.GetComponent<Box>()->activated);
        EXPECT_FALSE(Listed(falling));
        EXPECT_EQ(collected->QueueSize(), 1);
        EXPECT_EQ(scores->WeightText->text, "1/10");
        // The log belongs to the engine, which outlives the level, so this row's "collect" would
        // otherwise show up in the next.
        engine.Audio().ClearLog();
    }
}

TEST_F(BoxRulesTest, CarryingCharacterIgnoresWhatTouchesIt) {
    OpenLevel();
    // The count alone makes the character refuse; no object has to be in the stack for this.
    character->TotalObjects = 1;
    // The bomb is ignored here too, as the character's side only handles catching. Harm is done by
    // the bomb's own Box, which is not called.
    for (const char* tag : {"NormalBox", "Bonus", "Bomb"}) {
        engine::GameObject& falling = Drop(tag, {0.0f, 3.0f, 0.0f});
        character->OnTriggerBegin(*falling.GetComponent<engine::Collider>());
        EXPECT_EQ(falling.GetTransform().Parent(), nullptr) << tag;
        EXPECT_TRUE(Listed(falling)) << tag;
    }
    EXPECT_EQ(character->GetTotalObjects(), 1);
    EXPECT_EQ(scores->Score(), 0);
}

TEST_F(BoxRulesTest, StackGeometryStartsAgainAfterADeposit) {
    OpenLevel();
    // Lets the character catch when there is no top yet, and otherwise the given top. The drop
    // height of 20 differs from any stack place, so the heights checked below can only come from
    // the catch.
    const auto catchOne = [this](engine::GameObject* top) -> engine::GameObject& {
        engine::GameObject& next = Drop("NormalBox", {0.0f, 20.0f, 0.0f});
        if (top == nullptr) {
            character->OnTriggerBegin(*next.GetComponent<engine::Collider>());
        } else {
            top->GetComponent<Box>()->OnTriggerBegin(*next.GetComponent<engine::Collider>());
        }
        return next;
    };
    engine::GameObject& first = catchOne(nullptr);
    engine::GameObject& second = catchOne(&first);
    engine::GameObject& third = catchOne(&second);
    // Places are 4.5 apart: 4.5, 9 and 13.5, and TopY follows the highest one.
    EXPECT_FLOAT_EQ(first.GetTransform().LocalPosition().y, 4.5f);
    EXPECT_FLOAT_EQ(second.GetTransform().LocalPosition().y, 9.0f);
    EXPECT_FLOAT_EQ(third.GetTransform().LocalPosition().y, 13.5f);
    EXPECT_FLOAT_EQ(character->TopY(), 13.5f);

    // The player presses the deposit button at the chest.
    ChestButton& deposit = ActiveScene().CreateObject("DepositButton").AddComponent<ChestButton>();
    engine::GameObject& chest = ActiveScene().CreateObject("Chest");
    chest.GetTransform().SetPosition({6.0f, 0.0f, 0.0f});
    deposit.Chest = &chest;
    deposit.Grid = &ActiveScene().CreateObject("Grid");
    deposit.PutInChest();
    EXPECT_EQ(collected->QueueSize(), 0);
    EXPECT_EQ(character->GetTotalObjects(), 0);
    EXPECT_FALSE(character->HasObjects());
    // Back at the height of the first place. If it stayed at 13.5, the next stack would start in
    // mid-air.
    EXPECT_FLOAT_EQ(character->TopY(), 4.5f);
    // The deposited top must give up its role, or it could go on catching from the chest.
    EXPECT_FALSE(third.GetComponent<Box>()->activated);

    engine::GameObject& newFirst = catchOne(nullptr);
    engine::GameObject& newSecond = catchOne(&newFirst);
    EXPECT_FLOAT_EQ(newFirst.GetTransform().LocalPosition().y, 4.5f);
    EXPECT_FLOAT_EQ(newSecond.GetTransform().LocalPosition().y, 9.0f);
    EXPECT_EQ(collected->QueueSize(), 2) << "the deposited objects are no part of the new stack";
}

// A bomb on the character and a missed box at the bottom line begin their contacts in one physics step.
TEST_F(BoxRulesTest, TwoLastLifeContactsInOneStepEndTheRunOnce) {
    OpenLevel();
    StepFrames(1); // the character's start shows every heart
    character->SetLifes(1);
    ShowHearts(1);
    // The bomb already overlaps the character and the box already overlaps the bottom line.
    // Neither moves, so both contacts begin in the very next step.
    engine::GameObject& bomb = Drop("Bomb", {0.0f, 0.5f, 0.0f});
    engine::GameObject& missed = Drop("NormalBox", {20.0f, -30.0f, 0.0f});
    engine.Audio().ClearLog();
    StepFrames(1);

    EXPECT_EQ(manager->GameState(), GameManager::GAMEOVER);
    // Exactly 0 and not -1: the second contact may not take a life that is no longer there.
    EXPECT_EQ(character->Lifes(), 0);
    EXPECT_EQ(HeartsShown(), 0);
    EXPECT_EQ(Sounds(), boom) << "the second contact came after the end of the run";
    // Which contact is handled first is left open; the test only asks that one of the two objects
    // exploded and the other did not.
    EXPECT_NE(Exploded(bomb), Exploded(missed));

    // A continue gives the one life back; the object whose contact came too late goes with the others.
    character->Reward1Life();
    manager->Resume();
    EXPECT_EQ(character->Lifes(), 1);
    StepFrames(1);
    // Had the late contact been counted after the continue, the single life would be lost and the
    // state would be GAMEOVER again.
    EXPECT_EQ(manager->GameState(), GameManager::INGAME);
}

TEST_F(BoxRulesTest, ContactsAfterTheEndOfTheRunDoNothing) {
    OpenLevel();
    character->SetLifes(1);
    // The catch two lines further down adds 10, hence the 50 expected at the end; any later catch
    // would raise it.
    scores->SetScore(40);
    engine::GameObject& top = Drop("NormalBox", {0.0f, 5.0f, 0.0f});
    character->OnTriggerBegin(*top.GetComponent<engine::Collider>());
    engine::GameObject& bomb = Drop("Bomb", {0.0f, 0.0f, 0.0f});
    // Takes the last life and so ends the run while one object is still carried.
    bomb.GetComponent<Box>()->OnTriggerBegin(*character->Object().GetComponent<engine::Collider>());
    ASSERT_EQ(manager->GameState(), GameManager::GAMEOVER);
    engine.Audio().ClearLog();

    engine::GameObject& late = Drop("NormalBox", {0.0f, 7.0f, 0.0f});
    // Three late contacts follow: the stack meets a box, a box meets the bottom line and a bomb
    // meets the character. In a running game they would add an object, cost a life and cost
    // another.
    top.GetComponent<Box>()->OnTriggerBegin(*late.GetComponent<engine::Collider>());
    late.GetComponent<Box>()->OnTriggerBegin(*destroyer);
    engine::GameObject& lateBomb = Drop("Bomb", {0.0f, 0.0f, 0.0f});
    lateBomb.GetComponent<Box>()->OnTriggerBegin(*character->Object().GetComponent<engine::Collider>());

    EXPECT_EQ(character->Lifes(), 0);
    EXPECT_EQ(character->GetTotalObjects(), 1);
    EXPECT_EQ(scores->Score(), 50);
    EXPECT_FALSE(Exploded(late));
    EXPECT_FALSE(Exploded(lateBomb));
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(BoxRulesTest, EmptyHandedCharacterCatchesNothingAfterTheEndOfTheRun) {
    OpenLevel();
    // Ends the run directly with all lives left, so the refusal has to come from the game's state
    // and not from a life count of 0.
    manager->GameOver();
    engine::GameObject& late = Drop("NormalBox", {0.0f, 3.0f, 0.0f});
    character->OnTriggerBegin(*late.GetComponent<engine::Collider>());
    EXPECT_EQ(character->GetTotalObjects(), 0);
    EXPECT_EQ(scores->Score(), 0);
    EXPECT_TRUE(Listed(late));
}

// The same rules through real physics: falling objects meet the character, the stack and the bottom line.
TEST_F(BoxRulesTest, FallingObjectsMeetTheStackThroughPhysics) {
    OpenLevel();
    // Lets the character's start run first, so that it cannot reset anything the contacts change
    // later.
    StepFrames(1);
    engine::GameObject& first = Drop("NormalBox", {0.0f, 3.0f, 0.0f}, 6.0f);
    // Half a second at sixty frames a second: at speed 6 the box can fall 3 units, from its height
    // of 3 to the character at 0.
    StepFrames(30);
    ASSERT_EQ(character->GetTotalObjects(), 1);
    EXPECT_EQ(first.GetTransform().Parent(), &character->GetTransform());

    // Dropped 3 units above the first box, which sits at 4.5, so the same half second is enough to
    // reach it.
    engine::GameObject& second = Drop("NormalBox", {0.0f, 7.5f, 0.0f}, 6.0f);
    StepFrames(30);
    ASSERT_EQ(character->GetTotalObjects(), 2);
    EXPECT_EQ(second.GetTransform().Parent(), &character->PlayerPosition->GetTransform());
    // World height equals the place in the stack because the character stands at height 0.
    EXPECT_FLOAT_EQ(second.GetTransform().Position().y, 9.0f);

    // A bomb falls through the stack and explodes on the character.
    engine::GameObject& bomb = Drop("Bomb", {0.0f, 12.0f, 0.0f}, 12.0f);
    // A second and a half at speed 12 covers 18 units, enough to get from 12 past the stack to the
    // character. The explosion lasts longer than the time left after the hit, so the bomb still
    // exists when it is checked.
    StepFrames(90);
    EXPECT_TRUE(Exploded(bomb));
    EXPECT_EQ(character->Lifes(), 2);
    EXPECT_EQ(character->GetTotalObjects(), 2);

    // A box beside the character falls to the bottom line.
    engine::GameObject& missed = Drop("NormalBox", {20.0f, -25.0f, 0.0f}, 12.0f);
    // The line is 5 units below the drop, under half a second at speed 12. The explosion is
    // therefore still running when the second is over.
    StepFrames(60);
    EXPECT_TRUE(Exploded(missed));
    // The bomb took the lives from 3 to 2, and the missed box takes them from 2 to 1.
    EXPECT_EQ(character->Lifes(), 1);
    // Two caught boxes at 10 points each; neither the bomb nor the missed box changes the score.
    EXPECT_EQ(scores->Score(), 20);
}

} // namespace
} // namespace game::test
