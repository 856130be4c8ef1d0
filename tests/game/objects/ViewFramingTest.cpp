// The level's picture on a phone held sideways (844 x 390): a closer view that follows the character
// along the field without showing past its ends, and markers at the picture's edges for what falls
// out of sight. Only the picture moves: the camera's object, which the built-in player's sight reads,
// stays where the level put it.

#include "game/objects/ViewFraming.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Template.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Body.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/objects/Box.hpp"
#include "game/objects/OffscreenMarkers.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace game::test {
namespace {

class PhonePictureTest : public ::testing::Test {
protected:
    PhonePictureTest() : engine(Def()) {
        engine::Locale::SetCurrent("en_US");
        RegisterScenes(engine.Scenes());
        SessionSettings settings;
        settings.pressPlay = true;
        OpenStartupScene(engine.Scenes(), settings);
        for (int i = 0; i < 120 && CharacterController::Instance() == nullptr; ++i) {
            engine.Step();
        }
        engine.Step();
    }
    static engine::EngineDef Def() {
        engine::EngineDef def;
        def.headless = true;
        def.fixedFrameTime = 1.0 / 60.0;
        def.windowWidth = 844;
        def.windowHeight = 390;
        return def;
    }
    engine::Camera::Viewport View() { return camera().ViewportFor(844, 390); }
    engine::Camera& camera() { return *engine::Camera::Main(); }
    void Walk(engine::Key key, int frames) {
        engine.GetInput().KeyDown(key);
        for (int i = 0; i < frames; ++i) {
            engine.Step();
        }
        engine.GetInput().KeyUp(key);
        engine.Step();
    }
    engine::Engine engine;
};

TEST_F(PhonePictureTest, ThePictureFollowsTheCharacterButNeverPastTheFieldsEnds) {
    ASSERT_NE(CharacterController::Instance(), nullptr);
    const engine::Vec3 eye = camera().GetTransform().Position();
    const engine::Vec2 half = camera().ShownHalfSize(View());
    ASSERT_LT(half.x, layout::ViewHalfWidth) << "the closer view shows only part of the field";
    for (const engine::Key key : {engine::Key::Right, engine::Key::Left}) {
        Walk(key, 240); // all the way to the wall
        const float x = CharacterController::Instance()->GetTransform().Position().x;
        const engine::Vec2 centre = camera().ShownCentre();
        EXPECT_GT(std::abs(x), layout::ViewHalfWidth - 0.6f) << "at the wall";
        EXPECT_LE(centre.x + half.x, layout::ViewHalfWidth + 0.001f) << "never past the right end";
        EXPECT_GE(centre.x - half.x, -layout::ViewHalfWidth - 0.001f) << "never past the left end";
        EXPECT_LT(std::abs(x - centre.x), half.x) << "the character in sight";
        EXPECT_EQ(camera().GetTransform().Position().x, eye.x) << "the camera's object stays put";
        EXPECT_EQ(camera().GetTransform().Position().y, eye.y);
    }
}

// A tall stack lifts the picture so that its top stays in sight under the HUD's top row, not behind
// the speed and the hearts.
TEST_F(PhonePictureTest, ATallStackLiftsThePictureToKeepItsTopUnderTheHud) {
    ASSERT_NE(CharacterController::Instance(), nullptr);
    const auto* framing = camera().Object().GetComponent<ViewFraming>();
    ASSERT_NE(framing, nullptr);
    const engine::GameObject* speed = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Canvas") {
            speed = root->FindInSubtree("SpeedText");
        }
    }
    ASSERT_NE(speed, nullptr);
    // From the window's top to the bottom of the speed label's box (72 reference pixels high).
    const float hudPixels =
        engine::Input::ControlCenter(*speed).y + 36.0f * engine::CanvasMetrics::Scale(844, 390);
    const ViewFraming::Picture low = framing->PictureFor(844, 390, 0.0f, -1.0f);
    for (const float stackTop : {0.8f, 1.2f, 1.6f}) {
        SCOPED_TRACE(stackTop);
        const ViewFraming::Picture p = framing->PictureFor(844, 390, 0.0f, stackTop);
        const float hudBottom = p.centre.y + p.half.y - hudPixels / 390.0f * 2.0f * p.half.y;
        EXPECT_GE(hudBottom, stackTop) << "the stack's top under the HUD";
        EXPECT_GT(p.centre.y, low.centre.y) << "lifted";
    }
}

// A stack the closer picture cannot hold without pushing the character under its bottom edge widens
// the picture to the design view's height, where the character, the ground and the whole stack are in
// sight; once the stack is gone it comes back to the closer view.
TEST_F(PhonePictureTest, AStackTooTallForTheCloserPictureWidensItWithTheCharacterInSight) {
    CharacterController* me = CharacterController::Instance();
    ASSERT_NE(me, nullptr);
    auto* framing = camera().Object().GetComponent<ViewFraming>();
    ASSERT_NE(framing, nullptr);
    const float closeHalf = camera().ShownHalfSize(View()).y;
    ASSERT_LT(closeHalf, layout::CameraHalfHeight);
    for (int i = 0; i < 14 && framing->Widened() < 1.0f; ++i) {
        const engine::Vec3 at = me->GetTransform().Position();
        engine::GameObject& crate = engine::Instantiate(
            NormalBoxTemplate(), {at.x, ViewFraming::StackTop(me->Object(), false) + 1.0f, 0.0f});
        crate.GetComponent<engine::Body>()->SetVelocity({0.0f, -2.0f});
        for (int f = 0; f < 45; ++f) {
            engine.Step();
        }
    }
    ASSERT_EQ(framing->Widened(), 1.0f) << "a tall stack never widened the picture";
    const engine::Vec2 half = camera().ShownHalfSize(View());
    const engine::Vec2 centre = camera().ShownCentre();
    EXPECT_NEAR(half.y, layout::CameraHalfHeight, 0.001f);
    EXPECT_LT(centre.y - half.y, layout::GroundTop - 0.3f) << "the grass line and the feet in sight";
    EXPECT_LT(ViewFraming::StackTop(me->Object(), true), centre.y + half.y) << "the stack's top in sight";

    std::vector<engine::GameObject*> carried; // every crate on the character, however they hang
    std::vector<engine::Transform*> walk{&me->GetTransform()};
    while (!walk.empty()) {
        engine::Transform* t = walk.back();
        walk.pop_back();
        for (engine::Transform* child : t->Children()) {
            if (child->Object().GetComponent<Box>() != nullptr) {
                carried.push_back(&child->Object());
            }
            walk.push_back(child);
        }
    }
    ASSERT_FALSE(carried.empty());
    for (engine::GameObject* o : carried) {
        engine::GameObject::Destroy(o);
    }
    for (int f = 0; f < 60; ++f) {
        engine.Step();
    }
    EXPECT_EQ(framing->Widened(), 0.0f) << "back to the closer view";
    EXPECT_NEAR(camera().ShownHalfSize(View()).y, closeHalf, 0.001f);
}

TEST_F(PhonePictureTest, ADropOutOfSightIsMarkedAtThatEdgeAtItsHeight) {
    ASSERT_NE(CharacterController::Instance(), nullptr);
    engine::Time::SetTimeScale(0.0f); // what falls stays where it is put
    auto* markers = camera().Object().GetComponent<OffscreenMarkers>();
    ASSERT_NE(markers, nullptr);
    const engine::Vec2 half = camera().ShownHalfSize(View());
    const engine::Vec2 centre = camera().ShownCentre();
    engine::GameObject& bomb =
        engine::Instantiate(BombTemplate(), {centre.x + half.x + 1.0f, centre.y + 0.3f, 0.0f});
    engine.Step();
    ASSERT_EQ(markers->Shown(), 1);
    const engine::GameObject* marker = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Offscreen Marker") {
            marker = root.get();
        }
    }
    ASSERT_NE(marker, nullptr);
    const auto* look = marker->GetComponent<engine::Sprite>();
    EXPECT_TRUE(look->visible);
    EXPECT_EQ(look->image, bomb.GetComponent<engine::Sprite>()->image) << "it shows what is coming";
    const engine::Vec3 at = marker->GetTransform().Position();
    EXPECT_GT(at.x, centre.x + half.x - 0.4f) << "at the right edge";
    EXPECT_LT(at.x, centre.x + half.x);
    EXPECT_NEAR(at.y, centre.y + 0.3f, 0.001f) << "at its height";

    bomb.GetTransform().SetLocalPosition({centre.x, centre.y + 0.3f, 0.0f}); // into sight
    engine.Step();
    EXPECT_EQ(markers->Shown(), 0);
    EXPECT_FALSE(look->visible);

    // Still above the picture: marked along the top where it will come in, under the HUD's top row
    // (the speed, the hearts), until it has come down to its marker.
    const engine::GameObject* speed = nullptr;
    for (const auto& root : engine.Scenes().Active()->Roots()) {
        if (root->name == "Canvas") {
            speed = root->FindInSubtree("SpeedText");
        }
    }
    ASSERT_NE(speed, nullptr);
    const float speedHalfHeight = 36.0f * engine::CanvasMetrics::Scale(844, 390); // the label's box, 72 high
    const engine::Vec2 hudBottom = camera().ScreenToWorld(
        engine::Input::ControlCenter(*speed) + engine::Vec2{0.0f, speedHalfHeight}, View());
    bomb.GetTransform().SetLocalPosition({centre.x - 0.5f, centre.y + half.y + 1.0f, 0.0f});
    engine.Step();
    ASSERT_EQ(markers->Shown(), 1);
    EXPECT_TRUE(look->visible);
    const engine::Vec3 top = marker->GetTransform().Position();
    EXPECT_NEAR(top.x, centre.x - 0.5f, 0.001f) << "over where it comes in";
    EXPECT_LT(top.y + 0.5f * look->size.y, hudBottom.y) << "under the HUD's top row";
    EXPECT_GT(top.y, centre.y) << "along the top";
    bomb.GetTransform().SetLocalPosition({centre.x - 0.5f, top.y - 0.05f, 0.0f}); // down past it
    engine.Step();
    EXPECT_EQ(markers->Shown(), 0);
}

} // namespace
} // namespace game::test
