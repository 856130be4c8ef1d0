// The games service's screens opened over the menu, from the keyboard alone (a gamepad drives the
// same keys): every board choice, Watch and Close is reached by Tab and the arrows and pressed by
// Enter, Escape closes, and the ring is drawn over the screen, not under it.

#include "tests/game/GameTestFixture.hpp"

#include "engine/input/Input.hpp"
#include "engine/ui/KeyFocus.hpp"
#include "engine/ui/UiElement.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/GameManager.hpp"
#include "sdk/gameservice/AchievementsScreen.hpp"
#include "sdk/gameservice/LeaderboardScreen.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace game::test {
namespace {

using sdk::gameservice::AchievementsScreen;
using sdk::gameservice::LeaderboardScreen;

class ServiceScreenFocusTest : public GameTestFixture {
protected:
    void SetUp() override {
        StartGame({}, 130); // the menu, its loading overlay gone
        focus = FindInScene("Canvas")->GetComponent<engine::KeyFocus>();
        ASSERT_NE(focus, nullptr);
    }
    std::string Focused() const {
        const engine::GameObject* f = focus->Focused();
        return f != nullptr ? f->name : "none";
    }
    // The ring shows round the focused control and is drawn after (over) it.
    void ExpectRingOver() {
        const engine::GameObject* ring = focus->ring.Get();
        const engine::GameObject* target = focus->Focused();
        ASSERT_TRUE(ring != nullptr && target != nullptr);
        EXPECT_TRUE(ring->ActiveInHierarchy()) << Focused();
        const engine::Rect around = ring->GetComponent<engine::UiElement>()->CanvasRect();
        const engine::Rect control = target->GetComponent<engine::UiElement>()->CanvasRect();
        EXPECT_FLOAT_EQ(around.center.x, control.center.x) << Focused();
        EXPECT_FLOAT_EQ(around.center.y, control.center.y) << Focused();
        std::vector<engine::UiElement*> order;
        engine::UiElement::DrawOrder(order);
        const auto at = [&](const engine::GameObject* o) {
            return std::find(order.begin(), order.end(), o->GetComponent<engine::UiElement>()) -
                   order.begin();
        };
        EXPECT_GT(at(ring), at(target)) << "the ring is drawn under " << Focused();
    }
    engine::KeyFocus* focus = nullptr;
};

TEST_F(ServiceScreenFocusTest, EveryChoiceWatchAndCloseOfTheBoardIsReachedAndPressed) {
    LeaderboardScreen& screen = LeaderboardScreen::Open("Endless");
    std::vector<int> chosen;
    std::vector<std::string> watched;
    screen.ShowChoices({"Summer", "Winter"}, [&](int level, int) { chosen.push_back(level); });
    screen.FillShared({{1, "Ann", 900, "r1", false}, {2, "Bob", 800, "r2", true}}, {}, true, "",
                      [&](const std::string& run) { watched.push_back(run); });
    StepFrames(2);

    std::multiset<std::string> seen;
    TapKey(engine::Key::Tab);
    for (int i = 0; i < 9; ++i) {
        seen.insert(Focused());
        ExpectRingOver();
        TapKey(engine::Key::Tab);
    }
    EXPECT_EQ(seen.count(LeaderboardScreen::CloseButtonName), 1u);
    EXPECT_EQ(seen.count("BoardChoice"), 3u);
    EXPECT_EQ(seen.count("PeriodChoice"), 3u);
    EXPECT_EQ(seen.count(LeaderboardScreen::WatchButtonName), 2u);

    // Enter presses the focused choice; the arrows follow the card's column down from Close to a row's
    // Watch, which hands over its run.
    while (Focused() != "BoardChoice") {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Enter, 2);
    EXPECT_EQ(chosen, std::vector<int>{-1});
    while (Focused() != LeaderboardScreen::CloseButtonName) {
        TapKey(engine::Key::Tab);
    }
    TapKey(engine::Key::Down);
    ASSERT_EQ(Focused(), LeaderboardScreen::WatchButtonName);
    TapKey(engine::Key::Enter, 2);
    EXPECT_EQ(watched, std::vector<std::string>{"r1"});

    TapKey(engine::Key::Escape, 2);
    EXPECT_EQ(LeaderboardScreen::Showing(), nullptr) << "Escape closes";
    EXPECT_NE(FindInScene("Canvas"), nullptr) << "and only the screen: the menu stays";

    // The ring, over everything, goes with the menu.
    const engine::Handle<engine::GameObject> ring = focus->ring;
    GameManager::Instance()->PlayGame();
    ASSERT_TRUE(StepUntil([] { return CharacterController::Instance() != nullptr; }, 120));
    StepFrames(2);
    EXPECT_EQ(ring.Get(), nullptr) << "the menu's ring stayed over the level";
}

TEST_F(ServiceScreenFocusTest, TheAchievementsCloseIsReachedAndPressed) {
    AchievementsScreen::Open({});
    StepFrames(2);
    TapKey(engine::Key::Tab);
    ASSERT_EQ(Focused(), AchievementsScreen::CloseButtonName);
    ExpectRingOver();
    TapKey(engine::Key::Enter, 2);
    EXPECT_EQ(AchievementsScreen::Showing(), nullptr);
}

} // namespace
} // namespace game::test
