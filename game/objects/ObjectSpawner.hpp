#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Template.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace game {

/// Drops a box, a bomb or a bonus item every `SpawnTimer` seconds of game time from a random point of
/// the spawn line, raises the fall speed in seven one-time steps keyed to the score, and keeps the list
/// of objects still falling. One per level scene.
class ObjectSpawner final : public engine::Component {
public:
    /// The live spawner, set when it is created; reads empty once its scene is gone.
    static inline engine::Handle<ObjectSpawner> Instance;

    /// Number of one-shot speed steps.
    static constexpr size_t SpeedSteps = 7;
    /// The scores at which the speed steps up when a scene sets none; the score tier counts how
    /// many of the spawner's are reached.
    static constexpr std::array<int64_t, SpeedSteps> DefaultStepScores{500,  1000,  1500, 3000,
                                                                       8000, 12000, 20000};

    float LeftX = -50.0f;    ///< left end of the spawn line, world units
    float RightX = -37.0f;   ///< right end of the spawn line, world units
    float TopY = 35.0f;      ///< height of the spawn line, world units
    float Speed = 1.0f;      ///< base fall speed, world units per second
    float SpawnTimer = 1.0f; ///< seconds of game time between two drops (read at each wait)
    /// The scores of the speed steps, rising.
    std::array<int64_t, SpeedSteps> StepScores = DefaultStepScores;
    float FirstStepBonus = 0.2f; ///< `speedFactor` set by the first step
    float StepMultiplier = 2.0f; ///< `speedFactor` times this at the second, third and fourth step
    float StepAddition = 0.1f;   ///< `speedFactor` plus this at the fifth and seventh step
    float FastSpawnTimer = 0.9f; ///< `SpawnTimer` set by the sixth step
    /// A first run teaches: until the first deposit no bomb falls (a crate comes instead), a crate
    /// drops only once the one before is caught or gone and while the stack has room, a missed crate
    /// costs no life, and every drop starts within `FirstRunReach` of the character (right above it
    /// until it has first moved), so a new player's first catches are near. A full stack that waits
    /// `FirstRunPatience` seconds for its deposit ends the lesson, so a run left alone still ends.
    bool FirstRun = false;
    float FirstRunReach = 0.4f;     ///< world units either side of the character
    float FirstRunPatience = 45.0f; ///< game seconds a full stack waits for the first deposit
    /// World height under the ground: a dropped object lower than this went past everything that could
    /// catch or end it (a bonus item is not ended by the ground) and no longer holds the lesson's drops.
    float FloorY = -3.0f;
    engine::Template NormalBox;    ///< the box the player catches (tag "NormalBox")
    engine::Template BonusItem;    ///< the item that gives a life (tag "Bonus")
    engine::Template ExplosiveBox; ///< the bomb (tag "Bomb")
    bool KeepSpawning = false;     ///< the drop loop goes on while true; set by each spawn routine start
    float speedFactor = 0.0f;      ///< speed bonus added to `Speed`, world units per second
    /// One-shot flags of the speed steps; every spawn routine start sets them all true.
    std::array<bool, SpeedSteps> ScoreUpdate{};
    /// Dropped objects still falling. The list does not own them; caught and exploded ones leave it.
    std::vector<engine::Handle<engine::GameObject>> ObjectsInScene;

    /// Sets `Instance` and starts dropping.
    void OnCreated() override;

    /// Starts another spawn routine from its first step (it does not look for a running one).
    void StartSpawner();
    /// Stops every spawn routine; objects already falling go on falling.
    void StopSpawner();

    /// Score tier 1 to 8 from the current score (1 without a score manager).
    int32_t SpeedFactor() const;
    /// Score tier 1 to 8 for a score: how many of the speed steps' scores it reaches, plus 1.
    static int32_t SpeedFactorForScore(int64_t score,
                                       const std::array<int64_t, SpeedSteps>& stepScores = DefaultStepScores);
    /// The live spawner's tier, 1 while there is none.
    static int32_t CurrentSpeedFactor();

    /// The list of falling objects itself.
    std::vector<engine::Handle<engine::GameObject>>& SceneObjects() { return ObjectsInScene; }
    /// Replaces the list of falling objects.
    void SetSceneObjects(std::vector<engine::Handle<engine::GameObject>> objects) {
        ObjectsInScene = std::move(objects);
    }
    /// True while the first run's lesson lasts: a first run before its first deposit.
    bool Teaching();
    /// Takes an object out of `ObjectsInScene` (and drops entries whose object is gone); no allocation.
    void RemoveFromObjectsInScene(const engine::GameObject& object);

private:
    engine::Routine SpawnRoutine();
    void IncreaseSpeed();
    void Drop();
    bool SomethingFalling() const;
    bool LessonHoldsDrop();
    bool deposited = false;  // a deposit has been seen during this level
    bool lessonOver = false; // the full stack waited its patience out
    double fullSince = -1.0; // game time the lesson's stack became full, while it stays full
    bool placed = false;     // the character's first place is known
    bool moved = false;      // and it has walked from there
    float startX = 0.0f;
    bool warnedNoBody = false;
    bool warnedNoTemplate = false;
};

} // namespace game
