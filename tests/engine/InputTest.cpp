#include "EngineTestFixture.hpp"

#include "engine/Button.hpp"
#include "engine/Input.hpp"
#include "engine/UiElement.hpp"

#include <vector>

namespace engine::test {
namespace {

class PointerLog final : public Component {
public:
    std::vector<std::string>* log = nullptr;
    void OnPointerDown() override { log->push_back(Object().name + " down"); }
    void OnPointerUp() override { log->push_back(Object().name + " up"); }
};

class InputTest : public EngineTest {
protected:
    std::vector<std::string> log;
    GameObject* back = nullptr;
    GameObject* front = nullptr;
    int clicks = 0;

    GameObject& Control(Scene& s, const char* name, Vec2 offset, int order) {
        GameObject& o = s.CreateObject(name);
        o.GetTransform().SetLocalPosition({offset.x, offset.y, 0});
        auto& e = o.AddComponent<UiElement>(Vec2{0.5f, 0.5f}, Vec2{200, 100});
        e.order = order;
        o.AddComponent<PointerLog>().log = &log;
        return o;
    }
    void SetUp() override {
        Open([this](Scene& s) {
            back = &Control(s, "Back", {0, 0}, 0);
            front = &Control(s, "Front", {50, 0}, 1);
            front->AddComponent<Button>([this] { ++clicks; });
        });
    }
    // Window pixel (y down) of a canvas offset from the centre, for the 1280x720 headless window.
    static Vec2 At(float x, float y) { return {640.0f + x, 360.0f - y}; }
};

TEST_F(InputTest, APressGoesToTheTopmostControlAndTheReleaseToTheSameOne) {
    engine.GetInput().PointerDown(At(40, 0));  // both overlap here; Front is on top
    engine.GetInput().PointerUp(At(-90, 0));   // released over Back only
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Front down", "Front up"}));
    EXPECT_EQ(clicks, 0) << "released elsewhere: no click";

    log.clear();
    engine.GetInput().PointerDown(At(-90, 0));
    engine.GetInput().PointerUp(At(-90, 0));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down", "Back up"}));
}

TEST_F(InputTest, ClickNeedsAnInteractableActiveButton) {
    engine.GetInput().ClickControl(*front);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    front->GetComponent<Button>()->interactable = false;
    engine.GetInput().ClickControl(*front);
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log.size(), 4u) << "a disabled button still hears the pointer";

    front->SetActive(false);
    log.clear();
    engine.GetInput().PointerDown(At(40, 0));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down"})) << "an inactive control is not hit";
}

TEST_F(InputTest, TwoPointersHoldTwoControlsAtOnce) {
    engine.GetInput().PressControl(*back, 1);
    engine.GetInput().PressControl(*front, 2);
    engine.GetInput().ReleaseControl(*back, 1);
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Back down", "Front down", "Back up"}));
    EXPECT_TRUE(front->GetComponent<Button>()->Pressed());
}

} // namespace
} // namespace engine::test
