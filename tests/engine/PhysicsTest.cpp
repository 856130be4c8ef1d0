#include "EngineTestFixture.hpp"

#include "engine/core/Time.hpp"
#include "engine/physics/Body.hpp"
#include "engine/physics/Collider.hpp"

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

} // namespace
} // namespace engine::test
