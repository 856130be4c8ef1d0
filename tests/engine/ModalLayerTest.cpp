// A modal layer (an advertisement over the game) takes every press meant for what lies below it.

#include "EngineTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"

namespace engine::test {
namespace {

// Sets one button in the game's scene and one on a blocking layer above it, each with its own
// click counter, so a test sees which of the two a press reached.
class ModalLayerTest : public EngineTestFixture {
protected:
    void SetUp() override {
        OpenScene([this](Scene& s) {
            GameObject& b = s.CreateObject("GameButton");
            b.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{200.0f, 100.0f});
            b.AddComponent<Button>([this] { ++gameClicks; });
            gameButton = &b;
        });
        // The layer lives in the persistent scene, not in the one just opened, so the block has to
        // work from one scene to another.
        GameObject& layer = engine.Scenes().Persistent().CreateObject("Layer");
        auto& e = layer.AddComponent<UiElement>();
        e.stretch = true;
        e.blocksInput = true;
        e.order = 1000;
        GameObject& inside = layer.CreateChild("Close");
        inside.AddComponent<UiElement>(Vec2{1.0f, 1.0f}, Vec2{60.0f, 60.0f});
        inside.AddComponent<Button>([this] { ++layerClicks; });
        modal = &layer;
        closeButton = &inside;
        StepFrames(1);
    }

    GameObject* gameButton = nullptr;
    GameObject* modal = nullptr;
    GameObject* closeButton = nullptr;
    int gameClicks = 0;
    int layerClicks = 0;
};

TEST_F(ModalLayerTest, PressesOnControlsBelowAreDroppedWhetherByPointerOrByName) {
    const Vec2 centre = Input::ControlCenter(*gameButton);
    engine.GetInput().PointerDown(centre);
    engine.GetInput().PointerUp(centre);
    // Both kinds of press come before the same step, so the single check for 0 catches either of
    // them getting through.
    engine.GetInput().ClickControl(*gameButton); // key shortcuts and the autoplayer press by name
    StepFrames(1);
    EXPECT_EQ(gameClicks, 0);
    engine.GetInput().ClickControl(*closeButton);
    StepFrames(1);
    EXPECT_EQ(layerClicks, 1) << "controls on the layer itself work";
}

TEST_F(ModalLayerTest, OnceTheLayerIsGoneTheGameGetsItsPressesAgain) {
    // Switching the layer off is enough to lift the block; the object itself still exists.
    modal->SetActive(false);
    engine.GetInput().ClickControl(*gameButton);
    StepFrames(1);
    EXPECT_EQ(gameClicks, 1);
}

} // namespace
} // namespace engine::test
