/*
 * Exercises depositing the carried stack into the chest, from the button press through the
 * objects' flight to score, sounds, texts, combos and missions, and separately the trigger zones
 * that open and close the chest. The deposit tests share a pattern: OpenLevel builds a scene by
 * hand and fills the fixture's pointers, Carry puts objects on the stack, PutInChest starts the
 * flight, and FlyDeposit steps frames until MovingObjects turns false. OpenLevel has to come
 * first, because the other helpers dereference the pointers it sets. The zone tests build a
 * smaller scene of their own and call the trigger handler directly.
 */
#include "tests/game/GameTestFixture.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/core/Time.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/TextMetrics.hpp"
#include "engine/render/WorldText.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/ChestButton.hpp"
#include "game/objects/ChestController.hpp"
#include "game/objects/CollectedObjects.hpp"
#include "game/objects/FloatingText.hpp"
#include "game/objects/ObjectSpawner.hpp"
#include "game/objects/ScoreManager.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace game::test {
namespace {

constexpr const char* ArrivalClip = "chest-arrival";

engine::Template FloatingTextTemplate() {
    return PlainFloatingText();
}

class ChestTest : public GameTestFixture {
protected:
    /// A level with the chest at the origin, the character standing beside it with an empty stack,
    /// the score display, the spawner (that never drops in a test) and the sound manager.
    void OpenLevel(bool wireChest = true) {
        OpenScene([this, wireChest](engine::Scene& scene) {
            manager = &AddDormantGameManager(scene);
            scene.CreateObject("Missions").AddComponent<MissionsManager>();

            scores = &AddScoreDisplay(scene, 0);
            collected = &scene.CreateObject("Collected").AddComponent<CollectedObjects>();
            AddIdleSpawner(scene);

            engine::GameObject& sounds = scene.CreateObject("Sounds");
            auto& arrival = sounds.AddComponent<engine::AudioSource>();
            // Eight zero samples are enough here: ArrivalSounds finds the clip in the play log by
            // its name, not by its content.
            arrival.clip = std::make_shared<engine::AudioClip>(ArrivalClip, std::vector<int16_t>(8, 0));
            sounds.AddComponent<SoundManager>().CollectObjectSound2 = &arrival;

            character = &AddCharacter(scene, {.name = "Character Robot", .at = {3.0f, -2.0f, 0.0f}});

            chest = &scene.CreateObject("Chest");
            grid = &scene.CreateObject("Grid");
            grid->GetTransform().SetPosition({-4.0f, 1.0f, 0.0f});
            deposit = &scene.CreateObject("DepositButton").AddComponent<ChestButton>();
            // With wireChest false the button's Chest stays unassigned, which is the setup
            // UnwiredChestDoesNotHoldTheCharacter needs.
            if (wireChest) {
                deposit->Chest = chest;
            }
            deposit->Grid = grid;
            deposit->FloatingTextTemplate = FloatingTextTemplate();
        });
        // The frame has to run before the log is cleared, so that a sound played while the level
        // starts up is not counted later by ArrivalSounds.
        StepFrames(1);
        engine.Audio().ClearLog();
    }

    /// Puts an object on the carried stack, as a catch would.
    engine::GameObject& Carry(const std::string& name, engine::Vec3 at) {
        engine::GameObject& object = ActiveScene().CreateObject(name);
        object.GetTransform().SetPosition(at);
        object.AddComponent<engine::Sprite>();
        object.AddComponent<engine::Collider>();
        object.AddComponent<Box>();
        // The queue, the character's object count and its has-object flag are separate pieces of
        // state, so all three are updated here. DepositEmptiesTheStackAtOnce checks that a deposit
        // resets each of them.
        collected->EnQueue(object);
        character->AddObject();
        character->SetHasObject(true);
        return object;
    }

    /// Steps until the deposit has let the character go; answers the score added per frame.
    std::vector<int64_t> FlyDeposit(int maxFrames = 600) {
        std::vector<int64_t> added;
        int64_t last = scores->Score();
        // The score is compared once per frame, so two arrivals in the same frame would merge into
        // one entry, and an arrival that scores nothing leaves no entry. Tests that check the list
        // entry by entry therefore place their objects 0.5 apart. A score gained inside
        // PutInChest, before this call, is not recorded either, since `last` starts from the
        // current score.
        for (int frame = 0; frame < maxFrames && deposit->MovingObjects(); ++frame) {
            StepFrames(1);
            if (scores->Score() != last) {
                added.push_back(scores->Score() - last);
                last = scores->Score();
            }
        }
        // Tells a finished flight from one that merely ran out of maxFrames.
        EXPECT_FALSE(deposit->MovingObjects());
        return added;
    }

    int TextsAboveChest(const std::string& text) const {
        int count = 0;
        for (const engine::Transform* child : chest->GetTransform().Children()) {
            const auto* worldText = child->Object().GetComponent<engine::WorldText>();
            // A destroyed child can still be in the chest's child list, so it is skipped
            // explicitly.
            if (worldText != nullptr && worldText->text == text && !child->Object().IsDestroyed()) {
                ++count;
            }
        }
        return count;
    }

    /// Pairs of texts above the chest whose boxes (measured width by line height) overlap.
    int TextsCoveringEachOther() {
        struct Box {
            engine::Vec3 at;
            float w, h;
        };
        std::vector<Box> boxes;
        for (const engine::Transform* child : chest->GetTransform().Children()) {
            const auto* text = child->Object().GetComponent<engine::WorldText>();
            if (text != nullptr && !child->Object().IsDestroyed()) {
                // The line height is in world units: the text's own height is multiplied by the
                // inherited vertical scale unless the text ignores scale. The width is then
                // measured at that same height, so both sides of the box agree.
                const float h = text->height * (text->ignoreScale ? 1.0f : std::abs(child->LossyScale().y));
                boxes.push_back({child->Position(), engine.Metrics().OutlinedWidth(text->text, h), h});
            }
        }
        int covering = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                // Positions are taken as box centres, so two boxes overlap on an axis when their
                // centres are closer than half the sum of their sizes. With widths 1 and 2 the
                // limit is 1.5: centres 1.4 apart overlap, centres exactly 1.5 apart only touch
                // and do not count. A pair covers itself only when both axes overlap.
                const bool x = std::abs(boxes[i].at.x - boxes[j].at.x) < (boxes[i].w + boxes[j].w) * 0.5f;
                const bool y = std::abs(boxes[i].at.y - boxes[j].at.y) < (boxes[i].h + boxes[j].h) * 0.5f;
                covering += x && y ? 1 : 0;
            }
        }
        return covering;
    }

    long ArrivalSounds() {
        const auto& log = engine.Audio().PlayLog();
        return std::count(log.begin(), log.end(), std::string(ArrivalClip));
    }

    // These point at objects owned by the scene and are set by OpenLevel. They go stale once that
    // scene is shut down, and a new OpenLevel call points them at the new level.
    GameManager* manager = nullptr;
    ScoreManager* scores = nullptr;
    CollectedObjects* collected = nullptr;
    CharacterController* character = nullptr;
    engine::GameObject* chest = nullptr;
    engine::GameObject* grid = nullptr;
    ChestButton* deposit = nullptr;
};

struct DepositCase {
    const char* name;
    std::vector<std::string> objects; // oldest first; each lies 0.5 further from the chest
    std::vector<int64_t> added;       // score added at each arrival
    const char* text;                 // shown above the chest at each scoring arrival
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DepositCase. Without it a failure message would show the parameter as raw bytes.
void PrintTo(const DepositCase& c, std::ostream* os) {
    *os << c.name;
}

class DepositScoreTest : public ChestTest, public ::testing::WithParamInterface<DepositCase> {};

TEST_P(DepositScoreTest, EachArrivalScoresWithTheDepositAsMultiplier) {
    const DepositCase& c = GetParam();
    OpenLevel();
    std::vector<engine::Handle<engine::GameObject>> flying;
    for (size_t i = 0; i < c.objects.size(); ++i) {
        // Handles are kept instead of references because the deposit destroys these objects; a
        // handle then tests false, while a reference would dangle.
        flying.emplace_back(&Carry(c.objects[i], {0.5f * static_cast<float>(i + 1), 0.0f, 0.0f}));
    }
    deposit->PutInChest();
    EXPECT_EQ(FlyDeposit(), c.added);
    // The number of scoring arrivals is also the expected number of texts, so "Rock", which scores
    // nothing, must leave no text, yet it still has to play the arrival sound checked next.
    EXPECT_EQ(TextsAboveChest(c.text), static_cast<int>(c.added.size()));
    EXPECT_EQ(ArrivalSounds(), static_cast<long>(c.objects.size()));
    // The objects are checked one frame after the character is let go, by which time the last of
    // them must be gone too.
    StepFrames(1);
    for (const auto& object : flying) {
        EXPECT_FALSE(object);
    }
}

// A normal box starts at 20 points and a bonus at 200, each multiplied by the number of objects
// deposited: three boxes give 20 x 3 = 60 apiece, a box and a bonus give 20 x 2 = 40 and 200 x 2 =
// 400. In the stack of ten the first three arrivals add 20 x 10 = 200 each; with the score at 600
// the next box is worth 30 x 10 = 300, and from 1200 it is worth 400. The names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Deposits, DepositScoreTest,
    ::testing::Values(
        DepositCase{"ThreeBoxes", {"Normal Box", "Normal Box", "Normal Box"}, {60, 60, 60}, "X3"},
        DepositCase{"OneBonusItem", {"Bonus"}, {200}, "X1"},
        DepositCase{"BoxThenBonus", {"Normal Box(Clone)", "Bonus(Clone)"}, {40, 400}, "X2"},
        // Each arrival raises the score, and with it the tier of the next one.
        DepositCase{"FullStackOfTen",
                    std::vector<std::string>(10, "Normal Box"),
                    {200, 200, 200, 300, 300, 400, 500, 500, 500, 600},
                    "X10"},
        DepositCase{"UnknownObjectOnlySounds", {"Rock"}, {}, "X1"}),
    [](const ::testing::TestParamInfo<DepositCase>& info) { return std::string(info.param.name); });

TEST_F(ChestTest, TheTextsOfADepositNeverCoverEachOther) {
    for (int boxes : {3, 10}) {
        SCOPED_TRACE(boxes);
        OpenLevel();
        for (int i = 0; i < boxes; ++i) {
            Carry("Normal Box", {0.5f * static_cast<float>(i + 1), 0.0f, 0.0f});
        }
        deposit->PutInChest();
        int worstFrame = 0;
        for (int frame = 0; frame < 150; ++frame) {
            StepFrames(1);
            // Every frame is measured, because texts that are apart when they appear might still
            // drift over each other later. The highest count is kept, so a failure reports the
            // worst moment once instead of once per frame.
            worstFrame = std::max(worstFrame, TextsCoveringEachOther());
        }
        EXPECT_EQ(worstFrame, 0);
        // The scenes are shut down before the next round, where OpenLevel builds the level again
        // for the other stack size.
        engine.Scenes().Shutdown();
    }
    // A text alone stays over the chest's middle.
    OpenLevel();
    Carry("Normal Box", {0.5f, 0.0f, 0.0f});
    deposit->PutInChest();
    StepFrames(20);
    // This has to be an ASSERT: the next line takes the first child of the chest, which exists
    // only if the text does. The chest has no other children in this level, so the first child is
    // that text.
    ASSERT_EQ(TextsAboveChest("X1"), 1);
    EXPECT_EQ(chest->GetTransform().Children().front()->LocalPosition().x, 0.0f);
}

TEST_F(ChestTest, DepositEmptiesTheStackAtOnce) {
    OpenLevel();
    // The two boxes hang under different parents, the character itself and its PlayerPosition, so
    // the deposit has to re-parent from both places. The top one is also marked activated, and
    // TopY is raised to 9, so that the resets checked below show as changes.
    engine::GameObject& first = Carry("Normal Box", {0.0f, 0.0f, 0.0f});
    first.GetTransform().SetParent(&character->GetTransform(), true);
    first.GetTransform().SetLocalPosition({0.0f, 4.5f, 0.0f});
    engine::GameObject& top = Carry("Normal Box", {0.0f, 0.0f, 0.0f});
    top.GetTransform().SetParent(&character->PlayerPosition->GetTransform(), true);
    top.GetTransform().SetLocalPosition({0.0f, 9.0f, 0.0f});
    top.GetComponent<Box>()->activated = true;
    character->SetTopY(9.0f);
    const engine::Vec3 topWorld = top.GetTransform().Position();

    deposit->PutInChest();

    // No frame is stepped between the press and these checks, so everything here must have
    // happened inside PutInChest itself.
    EXPECT_EQ(collected->QueueSize(), 0);
    EXPECT_EQ(character->GetTotalObjects(), 0);
    EXPECT_FALSE(character->HasObjects());
    EXPECT_FLOAT_EQ(character->TopY(), 4.5f);
    EXPECT_EQ(scores->WeightText->text, "0/10");
    for (engine::GameObject* object : {&first, &top}) {
        EXPECT_EQ(object->GetTransform().Parent(), &grid->GetTransform());
        EXPECT_FALSE(object->GetComponent<engine::Collider>()->Enabled());
        EXPECT_EQ(object->GetComponent<engine::Sprite>()->layer, "Ground");
        EXPECT_FALSE(object->GetComponent<Box>()->activated);
    }
    // Its place in the world is kept through both re-parentings; the flight's first step, inside
    // the deposit, has moved it one frame's flight towards the chest.
    const engine::Vec3 origin{};
    // The chest stands at the origin, so the distance to the origin is the distance still to fly.
    // It must have shrunk by exactly one frame of flight, ObjectMoveSpeed times FrameTime, within
    // rounding.
    EXPECT_NEAR(engine::Vec3::Distance(top.GetTransform().Position(), origin),
                engine::Vec3::Distance(topWorld, origin) -
                    deposit->ObjectMoveSpeed * static_cast<float>(FrameTime),
                1e-4f);
    EXPECT_EQ(deposit->TotalObjects, 2);
    EXPECT_TRUE(deposit->MovingObjects());
}

TEST_F(ChestTest, ADoubleTapScoresTheDepositOnce) {
    OpenLevel();
    for (int i = 1; i <= 3; ++i) {
        Carry("Normal Box", {0.5f * static_cast<float>(i), 0.0f, 0.0f});
    }
    deposit->PutInChest();
    StepFrames(1);
    // The first press has already emptied the queue, so if this one were accepted it would set the
    // multiplier to 0 in mid-flight. The checks below would then see missing points or "X0" texts
    // instead of three arrivals of 60, 180 in total.
    deposit->PutInChest();
    EXPECT_EQ(FlyDeposit(), (std::vector<int64_t>{60, 60, 60}));
    EXPECT_EQ(scores->Score(), 180);
    EXPECT_EQ(TextsAboveChest("X0"), 0);
}

TEST_F(ChestTest, ASecondPressDuringTheFlightDoesNothing) {
    OpenLevel();
    for (int i = 1; i <= 3; ++i) {
        Carry("Normal Box", {0.5f * static_cast<float>(i), 0.0f, 0.0f});
    }
    deposit->PutInChest();
    StepFrames(1);
    Carry("Normal Box", {4.0f, 0.0f, 0.0f}); // caught while the first three fly
    deposit->PutInChest();
    // The second press must leave both sides alone: the running deposit keeps its multiplier of 3,
    // and the newly caught box stays in the queue.
    EXPECT_EQ(deposit->TotalObjects, 3);
    EXPECT_EQ(collected->QueueSize(), 1);
    EXPECT_EQ(FlyDeposit(), (std::vector<int64_t>{60, 60, 60}));
    EXPECT_EQ(TextsAboveChest("X3"), 3);
    EXPECT_EQ(TextsAboveChest("X0"), 0);
    EXPECT_EQ(TextsAboveChest("X1"), 0);

    // Once the flight is over the next press deposits what was caught meanwhile.
    deposit->PutInChest();
    // The box now flies as a deposit of one, so it adds 20 x 1. The score of 180 is still too low
    // to raise the value of a box.
    EXPECT_EQ(FlyDeposit(), std::vector<int64_t>{20});
    EXPECT_EQ(collected->QueueSize(), 0);
}

TEST_F(ChestTest, CharacterIsHeldUntilTheFrameAfterTheLastArrival) {
    OpenLevel();
    Carry("Normal Box", {0.5f, 0.0f, 0.0f});
    Carry("Normal Box", {1.0f, 0.0f, 0.0f});
    deposit->PutInChest();
    int arrivals = 0;
    while (arrivals < 2) {
        ASSERT_TRUE(deposit->MovingObjects());
        const int64_t before = scores->Score();
        StepFrames(1);
        // Counts frames in which the score changed. The boxes start 0.5 apart, so each arrival
        // falls in its own frame and two changes mean both have landed.
        arrivals += scores->Score() != before ? 1 : 0;
        // Keeps the loop from running forever if a box never arrives.
        ASSERT_LT(engine::Time::FrameCount(), 200u);
    }
    // The hold is still on in the frame of the last arrival and ends in the one after it.
    EXPECT_TRUE(deposit->MovingObjects());
    StepFrames(1);
    EXPECT_FALSE(deposit->MovingObjects());
}

TEST_F(ChestTest, EmptyDepositHoldsTheCharacterForOneFrame) {
    OpenLevel();
    deposit->PutInChest();
    EXPECT_EQ(deposit->TotalObjects, 0);
    // The hold begins even with nothing to fly, and it takes one stepped frame to end it.
    EXPECT_TRUE(deposit->MovingObjects());
    StepFrames(1);
    EXPECT_FALSE(deposit->MovingObjects());
    EXPECT_EQ(scores->Score(), 0);
}

TEST_F(ChestTest, ObjectAtTheChestScoresInItsFirstStep) {
    OpenLevel();
    Carry("Normal Box", {0.0f, 0.0f, 0.0f});
    deposit->PutInChest();
    // No frame is stepped: the flight's first step runs inside PutInChest, so a box that already
    // lies at the chest scores before the call returns.
    EXPECT_EQ(scores->Score(), 20);
    EXPECT_EQ(TextsAboveChest("X1"), 1);
}

TEST_F(ChestTest, FlightsStandStillWhileTheGameIsFrozen) {
    OpenLevel();
    engine::GameObject& box = Carry("Normal Box", {2.0f, 0.0f, 0.0f});
    deposit->PutInChest();
    StepFrames(3);
    const engine::Vec3 frozenAt = box.GetTransform().Position();
    engine::Time::SetTimeScale(0.0f);
    StepFrames(120);
    // The comparison is exact on purpose: with a time scale of 0 the box must not move at all in
    // 120 frames, and the hold must stay on until the flight can go on.
    EXPECT_EQ(box.GetTransform().Position(), frozenAt);
    EXPECT_TRUE(deposit->MovingObjects());
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(FlyDeposit(), std::vector<int64_t>{20});
}

TEST_F(ChestTest, VanishedCarriedObjectDoesNotHoldTheCharacter) {
    OpenLevel();
    engine::GameObject& gone = Carry("Normal Box", {1.0f, 0.0f, 0.0f});
    Carry("Normal Box", {0.5f, 0.0f, 0.0f});
    engine::GameObject::Destroy(&gone);
    // Lets the destruction take effect before the press, so the deposit meets an entry whose
    // object is already gone.
    StepFrames(1);
    deposit->PutInChest();
    // The vanished box still counts towards the multiplier, so the remaining one adds 20 x 2 = 40.
    // The one entry also shows that nothing was scored for the missing object.
    EXPECT_EQ(FlyDeposit(), std::vector<int64_t>{40});
}

TEST_F(ChestTest, UnwiredChestDoesNotHoldTheCharacter) {
    OpenLevel(false);
    engine::Handle<engine::GameObject> box = &Carry("Normal Box", {1.0f, 0.0f, 0.0f});
    deposit->PutInChest();
    // Without a chest nothing may score, but the hold must still end, and the box must be
    // destroyed rather than left lying in the grid.
    EXPECT_TRUE(FlyDeposit().empty());
    StepFrames(1);
    EXPECT_FALSE(box);
}

TEST_F(ChestTest, OnlyFullStacksCountAsCombos) {
    OpenLevel();
    character->LiftCapacity = 2;
    struct Step {
        int objects;
        int32_t combos;
    };
    // With a capacity of 2, each deposit of two raises the count by one. The deposits of one and
    // of none leave it at 2 without resetting it, so the next full stack makes it 3.
    const Step steps[] = {{2, 1}, {2, 2}, {1, 2}, {0, 2}, {2, 3}, {2, 4}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.objects; ++i) {
            Carry("Normal Box", {0.0f, 0.0f, 0.0f});
        }
        deposit->PutInChest();
        // The boxes lie at the chest and score inside PutInChest, but the hold is still on
        // afterwards. It has to run out here, since a press during a flight is ignored and the
        // next step's deposit would be lost.
        FlyDeposit();
        EXPECT_EQ(deposit->totalMaxObjectCombos, step.combos) << step.objects;
    }
    // No mission chain is configured, so no mission can be completed by the deposits.
    EXPECT_FALSE(manager->IsMissionCompleted);
}

TEST_F(ChestTest, TheThirdFullStackCompletesTheChestsMissionButAShortOneDoesNot) {
    OpenLevel();
    MissionsManager* missions = MissionsManager::Instance();
    engine::GameObject& holder = missions->Object();
    // The missions are components on children of the manager's own object, and the list only
    // points at them. A second mission is needed so that completing the first has somewhere to
    // move on to.
    missions->missions.emplace_back(
        &holder.CreateChild("M").AddComponent<Mission>("three full stacks", 6, 300));
    missions->missions.emplace_back(&holder.CreateChild("N").AddComponent<Mission>("next", 0, 400));
    character->LiftCapacity = 2;
    // The short stack comes after two full ones, so it shows both that it does not count as the
    // third and, by the deposit that follows, that it does not set the count back.
    for (int objects : {2, 2, 1}) {
        for (int i = 0; i < objects; ++i) {
            Carry("Normal Box", {0.0f, 0.0f, 0.0f});
        }
        deposit->PutInChest();
        FlyDeposit();
    }
    EXPECT_FALSE(manager->IsMissionCompleted) << "two full stacks and a short one";
    EXPECT_EQ(missions->CurrentMission, 0);
    for (int i = 0; i < 2; ++i) {
        Carry("Normal Box", {0.0f, 0.0f, 0.0f});
    }
    deposit->PutInChest();
    FlyDeposit();
    EXPECT_TRUE(manager->IsMissionCompleted);
    EXPECT_EQ(missions->CurrentMission, 1);
    EXPECT_EQ(DataSaver::LoadProgress().Gold, 500) << "paid only when the run ends";
    for (int i = 0; i < 2; ++i) {
        Carry("Normal Box", {0.0f, 0.0f, 0.0f});
    }
    deposit->PutInChest();
    FlyDeposit();
    // This is the fourth full stack of the run; the index must stay where the third one moved it.
    EXPECT_EQ(missions->CurrentMission, 1) << "one mission a run";
}

TEST_F(ChestTest, MissionsManagerWithoutChainHasNoCurrentMissionAndSurvivesLoads) {
    OpenLevel();
    MissionsManager* missions = MissionsManager::Instance();
    ASSERT_NE(missions, nullptr);
    // With an empty chain the current ID is -1, and completing the current mission must leave it
    // so instead of stepping past the end of the list.
    EXPECT_EQ(missions->CurrentMissionID(), -1);
    missions->CompleteCurrentMission();
    EXPECT_EQ(missions->CurrentMissionID(), -1);
    engine.Scenes().Register("Other", [](engine::Scene&) {});
    engine.Scenes().LoadScene("Other");
    StepFrames(2);
    // Compares the pointer itself, so the manager must be the same object after the scene change,
    // not a newly created one.
    EXPECT_EQ(MissionsManager::Instance(), missions);
}

// One call of the zone's trigger: which kind of zone it is, who enters, and whether a deposit is
// in flight, followed by the button state before and after and the two animator flags expected.
struct ZoneCase {
    const char* name;
    bool enabler;
    const char* visitor;
    bool depositFlying;
    bool interactableBefore;
    bool interactableAfter;
    bool open;
    bool close;
};

// Has to stay in the namespace of ZoneCase for GoogleTest to find it, as with DepositCase.
void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.name;
}

class ChestZoneTest : public GameTestFixture, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ChestZoneTest, ZonesOpenAndCloseTheChestForTheCharacterOnly) {
    const ZoneCase& c = GetParam();
    ChestController* zone = nullptr;
    engine::Button* button = nullptr;
    engine::Animator* animator = nullptr;
    engine::Collider* visitor = nullptr;
    ChestButton* chestButton = nullptr;
    OpenScene([&](engine::Scene& scene) {
        chestButton = &scene.CreateObject("DepositButton").AddComponent<ChestButton>();
        button = &scene.CreateObject("Button").AddComponent<engine::Button>();
        animator = &scene.CreateObject("Chest").AddComponent<engine::Animator>();
        zone = &scene.CreateObject("Zone").AddComponent<ChestController>();
        zone->Enabler = c.enabler;
        zone->ChestEnableButton = button;
        zone->ChestAnimator = animator;
        // The visitors differ in nothing but their name, so the name is what must decide whether a
        // zone reacts: "Character Sleepy" passes, "Bomb" does not.
        visitor = &scene.CreateObject(c.visitor).AddComponent<engine::Collider>();
    });
    button->interactable = c.interactableBefore;
    // The flight is simulated by setting the flag by hand; no object is deposited in this test.
    chestButton->MovingToChest = c.depositFlying;

    // The handler is called directly, so no physics step or overlap is needed and the positions of
    // the objects do not matter.
    zone->OnTriggerBegin(*visitor);

    EXPECT_EQ(button->interactable, c.interactableAfter);
    EXPECT_EQ(animator->GetBool("Open"), c.open);
    EXPECT_EQ(animator->GetBool("Close"), c.close);
}

// Where a zone must react, the button starts in the opposite state, so the change is visible. A
// flight does not stop the opening zone, but it does stop the closing one: the button stays usable
// and "Close" is not set. Visitors that are not the character leave everything as it was.
INSTANTIATE_TEST_SUITE_P(
    Zones, ChestZoneTest,
    ::testing::Values(
        ZoneCase{"OpeningZoneOpens", true, "Character Sleepy", false, false, true, true, false},
        ZoneCase{"OpeningZoneOpensDuringAFlight", true, "Character", true, false, true, true, false},
        ZoneCase{"OpeningZoneIgnoresBoxes", true, "Normal Box", false, false, false, false, false},
        ZoneCase{"ClosingZoneCloses", false, "Character Penguin", false, true, false, false, true},
        ZoneCase{"ClosingZoneWaitsForTheFlight", false, "Character", true, true, true, false, false},
        ZoneCase{"ClosingZoneIgnoresBombs", false, "Bomb", false, true, true, false, false}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::test
