#include "engine/core/GameObject.hpp"
#include "engine/platform/Translation.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <string>

namespace game {

namespace {
struct MissionLine {
    const char* description;
    int32_t id;
    int64_t gold;
};

// Easy first; the character missions come once their character can be afforded. Every id with a rule
// is used once; id 3 has none and would hold the chain for ever.
constexpr MissionLine Chain[] = {
    {engine::TrLater("Score 1,000 points in one run"), 0, 100},
    {engine::TrLater("Score 5,000 points in one run"), 1, 200},
    {engine::TrLater("Deposit three full stacks in one run"), 6, 300},
    {engine::TrLater("Play Sleepy and score 10,000 points"), 2, 400},
    {engine::TrLater("Score 5,000 before a bomb takes your last heart"), 4, 500},
    {engine::TrLater("Play a run with Robot"), 9, 600},
    {engine::TrLater("Play Penguin and score 20,000 points"), 5, 800},
    {engine::TrLater("End a run without scoring a single point"), 7, 900},
    {engine::TrLater("Score 15,000 before a bomb takes your last heart"), 8, 1100},
    {engine::TrLater("Play a run with Rocket"), 11, 1300},
    {engine::TrLater("Score 100,000 points in one run"), 10, 1800},
    {engine::TrLater("Score 500,000 points in one run"), 12, 3000},
};
} // namespace

void BuildMissionChain(engine::GameObject& holder, MissionsManager& manager) {
    manager.missions.clear();
    int n = 0;
    for (const MissionLine& line : Chain) {
        engine::GameObject& o = holder.CreateChild("Mission " + std::to_string(++n));
        manager.missions.emplace_back(&o.AddComponent<Mission>(line.description, line.id, line.gold));
    }
}

} // namespace game
