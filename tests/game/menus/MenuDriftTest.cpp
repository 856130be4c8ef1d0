// The menu's falling scenery drifts for a while after the menu opens, then rests where it was
// placed (so an untouched menu goes still), and never moves with calm motion.

#include "tests/game/GameTestFixture.hpp"

#include "engine/store/Preferences.hpp"
#include "game/flow/Settings.hpp"
#include "game/menus/MenuDrift.hpp"
#include "game/objects/CoinBurst.hpp"

#include <cmath>

namespace game::test {
namespace {

class MenuDriftTest : public GameTestFixture {
protected:
    MenuDrift& Open() {
        MenuDrift* made = nullptr;
        OpenScene([&made](engine::Scene& scene) {
            engine::GameObject& piece = scene.CreateObject("FallingCrate");
            piece.GetTransform().SetLocalPosition({1.0f, 2.0f, 0.0f});
            made = &piece.AddComponent<MenuDrift>();
            made->activeSeconds = 3.0f;
        });
        return *made;
    }
    static float Moved(const MenuDrift& drift) {
        const engine::Vec3 at = drift.Object().GetTransform().LocalPosition();
        return std::hypot(at.x - 1.0f, at.y - 2.0f);
    }
};

TEST_F(MenuDriftTest, DriftsAWhileThenRestsExactlyWhereItWasPlaced) {
    MenuDrift& drift = Open();
    float largest = 0.0f;
    for (int frame = 0; frame < 120; ++frame) {
        StepFrames(1);
        largest = std::max(largest, Moved(drift));
    }
    EXPECT_GT(largest, 0.05f) << "it should move while the menu is fresh";
    EXPECT_LE(largest, drift.bob + drift.sway) << "gently";
    StepFrames(90);
    EXPECT_FALSE(drift.Drifting());
    EXPECT_EQ(Moved(drift), 0.0f);
}

TEST_F(MenuDriftTest, CalmMotionKeepsItStill) {
    Settings::SetReducedMotion(true);
    MenuDrift& drift = Open();
    StepFrames(60);
    EXPECT_FALSE(drift.Drifting());
    EXPECT_EQ(Moved(drift), 0.0f);
}

} // namespace
} // namespace game::test
