#include "EngineTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace engine::test {
namespace {

class Contacts final : public Component {
public:
    std::vector<std::string> met;
    bool destroyOtherOnContact = false;
    void OnTriggerBegin(Collider& other) override {
        met.push_back(other.Object().name);
        if (destroyOtherOnContact) {
            other.SetEnabled(false);
        }
    }
};

struct World {
    GameObject* carrier = nullptr; // a moving body with a trigger, like the character
    GameObject* rider = nullptr;   // an object that will ride on the carrier
    GameObject* wall = nullptr;    // a static trigger without a body
};

class PhysicsTest : public EngineTestFixture {
protected:
    World w;
    void SetUp() override {
        OpenScene([this](Scene& s) {
            w.carrier = &s.CreateObject("Carrier");
            BodyDef still;
            still.gravityScale = 0.0f;
            w.carrier->AddComponent<Body>(still);
            w.carrier->AddComponent<Collider>(ColliderDef{ColliderShape::Box, {1, 1}, {}, true, 0});
            w.carrier->AddComponent<Contacts>();

            w.rider = &s.CreateObject("Rider");
            w.rider->GetTransform().SetLocalPosition({0, 5, 0});
            w.rider->AddComponent<Body>(still);
            w.rider->AddComponent<Collider>(ColliderDef{ColliderShape::Box, {1, 1}, {}, true, 0});
            w.rider->AddComponent<Contacts>();

            w.wall = &s.CreateObject("Wall");
            w.wall->GetTransform().SetLocalPosition({5, 0, 0});
            w.wall->AddComponent<Collider>(ColliderDef{ColliderShape::Box, {1, 10}, {}, true, 0});
            w.wall->AddComponent<Contacts>();
        });
    }
    Contacts& Of(GameObject* o) { return *o->GetComponent<Contacts>(); }
};

TEST_F(PhysicsTest, TriggerContactsReachBothObjectsAfterTheStep) {
    w.carrier->GetComponent<Body>()->SetVelocity({10.0f, 0.0f});
    StepFrames(30);
    EXPECT_EQ(Of(w.carrier).met, (std::vector<std::string>{"Wall"}));
    EXPECT_EQ(Of(w.wall).met, (std::vector<std::string>{"Carrier"}));
    EXPECT_GT(w.carrier->GetTransform().Position().x, 3.0f) << "body motion moves the transform";
}

TEST_F(PhysicsTest, NothingMovesOrMeetsWhileFrozen) {
    w.carrier->GetComponent<Body>()->SetVelocity({10.0f, 0.0f});
    Time::SetTimeScale(0.0f);
    StepFrames(60);
    EXPECT_EQ(w.carrier->GetTransform().Position().x, 0.0f);
    EXPECT_TRUE(Of(w.wall).met.empty());
}

TEST_F(PhysicsTest, RemovingABodyReattachesTheColliderToTheNearestAncestorBody) {
    // Like a caught crate: its body goes, it hangs under the carrier and still meets things.
    GameObject::Destroy(w.rider->GetComponent<Body>());
    w.rider->GetTransform().SetParent(&w.carrier->GetTransform());
    w.rider->GetTransform().SetLocalPosition({0, 2, 0});
    EXPECT_EQ(w.rider->GetComponent<Collider>()->AttachedBody(), w.carrier->GetComponent<Body>());

    w.carrier->GetComponent<Body>()->SetVelocity({10.0f, 0.0f});
    StepFrames(30);
    EXPECT_NEAR(w.rider->GetTransform().Position().x, w.carrier->GetTransform().Position().x, 1e-4);
    // The wall is 10 high: both the carrier and its rider cross it.
    EXPECT_EQ(Of(w.rider).met, (std::vector<std::string>{"Wall"}));
    EXPECT_EQ(Of(w.wall).met.size(), 2u);
}

TEST_F(PhysicsTest, ContactsOfSwitchedOffOrDestroyedCollidersAreSkipped) {
    // The carrier switches the wall's collider off in its own handler: the wall hears nothing.
    Of(w.carrier).destroyOtherOnContact = true;
    w.carrier->GetComponent<Body>()->SetVelocity({10.0f, 0.0f});
    StepFrames(30);
    EXPECT_EQ(Of(w.carrier).met.size(), 1u);
    EXPECT_TRUE(Of(w.wall).met.empty());
}

TEST_F(PhysicsTest, StopBelowSpeedBringsDampedMotionToExactlyZero) {
    GameObject* o = nullptr;
    BodyDef def;
    def.gravityScale = 0.0f;
    def.linearDamping = 12.0f;
    def.stopBelowSpeed = 0.05f;
    def.lockY = true;
    o = &engine.Scenes().Active()->CreateObject("Slider");
    o->AddComponent<Body>(def).SetVelocity({4.0f, 1.0f});
    StepFrames(60);
    EXPECT_EQ(o->GetComponent<Body>()->Velocity().x, 0.0f);
    EXPECT_EQ(o->GetTransform().Position().y, 0.0f);
}

// A body that rides under a moving one, with a motion of its own, keeps both: a rising text on a
// carried crate follows the character that walks away with it.
TEST_F(PhysicsTest, ABodyUnderAMovingBodyFollowsItAndKeepsItsOwnMotion) {
    GameObject& text = w.carrier->CreateChild("Text");
    text.GetTransform().SetLocalPosition({0.5f, 1.0f, 0.0f});
    BodyDef rising;
    rising.type = BodyType::Kinematic;
    rising.gravityScale = 0.0f;
    Body& own = text.AddComponent<Body>(rising);
    own.SetVelocity({0.0f, 0.6f});
    w.carrier->GetComponent<Body>()->SetVelocity({3.0f, 0.0f});
    const Vec3 carrier0 = w.carrier->GetTransform().Position();
    const Vec3 text0 = text.GetTransform().Position();
    StepFrames(60);
    const Vec3 carrierMoved = w.carrier->GetTransform().Position() - carrier0;
    const Vec3 textMoved = text.GetTransform().Position() - text0;
    EXPECT_NEAR(carrierMoved.x, 3.0f, 0.1f);
    EXPECT_NEAR(textMoved.x, carrierMoved.x, 1e-3f) << "left behind by the carrier";
    EXPECT_NEAR(textMoved.y, 0.6f, 0.05f) << "its own rise";
}

// A pile of boxes falling onto a floor and onto each other: its result depends on the order in
// which Box2D meets and solves its contacts.
void BuildPile(Scene& s) {
    GameObject& floor = s.CreateObject("Floor");
    floor.GetTransform().SetLocalPosition({0, -1, 0});
    floor.AddComponent<Collider>(ColliderDef{ColliderShape::Box, {20, 1}, {}, false, 0.6f});
    for (int i = 0; i < 12; ++i) {
        GameObject& box = s.CreateObject("Box" + std::to_string(i));
        box.GetTransform().SetLocalPosition(
            {0.13f * static_cast<float>(i % 5) - 0.3f, 1.1f * static_cast<float>(i), 0});
        box.AddComponent<Body>();
        box.AddComponent<Collider>(ColliderDef{ColliderShape::Box, {1, 1}, {}, false, 0.6f});
    }
}

// Many bodies made and a part of them destroyed: what a level in play leaves in Box2D's lists.
void BuildChurn(Scene& s) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 40; ++i) {
        GameObject& o = s.CreateObject("Churn" + std::to_string(i));
        o.GetTransform().SetLocalPosition(
            {0.7f * static_cast<float>(i % 8), 1.3f * static_cast<float>(i / 8), 0});
        o.AddComponent<Body>();
        o.AddComponent<Collider>(ColliderDef{ColliderShape::Box, {0.5f, 0.5f}, {}, false, 0.3f});
        made.push_back(&o);
    }
    // Bodies go in another order than they came, as caught crates and landed bombs do.
    for (std::size_t i = 0; i < made.size(); i += 3) {
        GameObject::Destroy(made[(i * 7) % made.size()]);
    }
}

// Where the pile's boxes are 150 frames after it was loaded in place of `before`.
std::vector<Vec3> PileAfter(Engine& engine, const std::string& before) {
    engine.Scenes().LoadScene(before);
    for (int i = 0; i < 90; ++i) {
        engine.Step();
    }
    engine.Scenes().LoadScene("Pile");
    for (int i = 0; i < 150; ++i) {
        engine.Step();
    }
    std::vector<Vec3> at;
    for (int i = 0; i < 12; ++i) {
        at.push_back(engine.Scenes().Active()->Find("Box" + std::to_string(i))->GetTransform().Position());
    }
    return at;
}

class PhysicsLevelsTest : public EngineTestFixture {};

TEST_F(PhysicsLevelsTest, ALevelRunsTheSameWhateverLevelCameBefore) {
    // A replay is played back in a fresh program; the level it recorded may have followed others.
    engine.Scenes().Register("Pile", BuildPile);
    engine.Scenes().Register("Churn", BuildChurn);
    engine.Scenes().Register("Empty", [](Scene&) {});
    OpenScene([](Scene&) {}, "Start");
    const std::vector<Vec3> fresh = PileAfter(engine, "Empty");
    const std::vector<Vec3> afterChurn = PileAfter(engine, "Churn");
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(fresh[i], afterChurn[i]) << "box " << i;
    }
    // Box2D's lists, tree and free lists carry no trace of the level before: the pile has a world
    // of its own, which holds its bodies alone.
    const b2World* churned = nullptr;
    engine.Scenes().LoadScene("Churn");
    engine.Step();
    churned = ActiveScene().Find("Churn1")->GetComponent<Body>()->Native()->GetWorld();
    engine.Scenes().LoadScene("Pile");
    engine.Step();
    const b2World* pile = ActiveScene().Find("Box0")->GetComponent<Body>()->Native()->GetWorld();
    EXPECT_NE(pile, churned);
    EXPECT_EQ(pile->GetBodyCount(), 13);
}

} // namespace
} // namespace engine::test
