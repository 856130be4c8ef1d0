// The character roster as the shop shows it: every price buys something better than anything
// cheaper, and every stat fits the bars the character cards draw.

#include "tests/game/GameTestFixture.hpp"

#include "game/character/CharacterController.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace game::test {
namespace {

// One character put together from two sources: name and price from the shop card, speed and lift
// from the controller its template builds.
struct Stats {
    std::string name;
    int64_t price;
    float speed;
    int32_t lift;
};

// Pairs templates and cards by index, so both lists must keep the same order. Each character is
// built just long enough to copy its numbers out.
std::vector<Stats> RosterStats() {
    const std::vector<engine::Template> roster = CharacterRoster();
    const std::vector<RosterCard> cards = RosterCards();
    EXPECT_EQ(roster.size(), cards.size());
    std::vector<Stats> stats;
    // Stops at the shorter list, so a size mismatch is reported above without reading past an end.
    for (size_t i = 0; i < roster.size() && i < cards.size(); ++i) {
        const std::unique_ptr<engine::GameObject> character = roster[i]();
        const auto* controller = character->GetComponent<CharacterController>();
        EXPECT_NE(controller, nullptr);
        if (controller != nullptr) {
            stats.push_back(
                {cards[i].name, cards[i].price, controller->GetMaxSpeed(), controller->GetLiftCapacity()});
        }
    }
    return stats;
}

TEST(RosterTest, NoCharacterIsSlowerAndWeakerThanOneThatCostsNoMore) {
    const std::vector<Stats> roster = RosterStats();
    // With fewer than two characters the loops below would compare nothing and pass.
    ASSERT_GE(roster.size(), 2u);
    for (const Stats& bought : roster) {
        for (const Stats& other : roster) {
            // Characters at the same price are compared both ways, so each must beat the other at
            // something. Free ones have nothing to justify.
            if (&other == &bought || other.price > bought.price || bought.price == 0) {
                continue;
            }
            const bool noFaster = bought.speed <= other.speed;
            const bool noStronger = bought.lift <= other.lift;
            // One better stat is enough: equal speed with a lift of 6 against 5 passes.
            EXPECT_FALSE(noFaster && noStronger)
                << bought.name << " (" << bought.price << " gold) is no better than " << other.name << " ("
                << other.price << " gold)";
        }
    }
}

TEST(RosterTest, EveryStatFitsTheCardsBarsAndPricesRiseAlongTheRoster) {
    const std::vector<Stats> roster = RosterStats();
    for (size_t i = 0; i < roster.size(); ++i) {
        const Stats& c = roster[i];
        // The bar maps speeds 2 to 5 onto 0 to 1, so 3.5 fills half of it.
        EXPECT_GE((c.speed - 2.0f) / 3.0f, 0.0f) << c.name;
        EXPECT_LE((c.speed - 2.0f) / 3.0f, 1.0f) << c.name;
        EXPECT_GT(c.lift, 0) << c.name;
        EXPECT_LE(c.lift, 10) << c.name;
        if (i > 0) {
            EXPECT_GE(c.price, roster[i - 1].price) << c.name;
        }
    }
}

} // namespace
} // namespace game::test
