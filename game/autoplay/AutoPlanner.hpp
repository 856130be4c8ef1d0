#pragma once
// The built-in player's thinking: from one frame's look at the level it chooses where the character
// goes next and whether the stack goes into the chest. It looks a few catches and deposits ahead and
// keeps clear of bombs. It touches nothing in the scene; the player acts on what it decides.

#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "game/autoplay/AutoSkill.hpp"

#include <cstdint>
#include <vector>

namespace game {

class AutoPlanner final {
public:
    /// A falling object as the player sees it.
    struct Drop {
        engine::Handle<engine::GameObject> object;
        bool bomb = false;
        bool bonus = false;
        float x = 0.0f; ///< world units
        float y = 0.0f;
        float fallSpeed = 0.0f; ///< world units per second, downwards positive
        bool marked = false;    ///< beside the picture: x and y are its edge marker's
    };

    /// One frame's look at the level: what is on screen and where its places are.
    struct Snapshot {
        std::vector<Drop> falling; ///< on screen, still falling, not caught
        float x = 0.0f;            ///< the character, world units
        float y = 0.0f;
        float vx = 0.0f;       ///< the character's speed, world units per second
        float cruise = 2.0f;   ///< a speed the character keeps while a button is held
        float pull = 0.0f;     ///< how fast drops speed up as they fall, world units per second squared
        float stackTop = 0.0f; ///< height at which the next caught object is taken
        float layer = 0.3f;    ///< height one carried object adds to the stack
        float minX = -4.0f;    ///< where the character can walk
        float maxX = 4.0f;
        float dropLeft = 0.0f; ///< where drops come from, left and right end
        float dropRight = 0.0f;
        float chestX = 0.0f; ///< the chest's centre
        int load = 0;        ///< HUD load "n/capacity"
        int capacity = 10;
        int lives = 3;           ///< hearts shown
        bool depositLit = false; ///< the deposit button is usable
        bool flying = false;     ///< a deposit is on its way into the chest
    };

    /// What to do now.
    struct Decision {
        float target = 0.0f;  ///< where the character should stand, world units
        bool deposit = false; ///< the stack goes into the chest from the deposit spot
    };

    /// The next step of the best plan for the level as `view` shows it.
    Decision Decide(const Snapshot& view);
    /// Where the character stands to empty its stack into the chest (as its skill judges).
    float DepositSpot(const Snapshot& view) const;
    /// Learns from one deposit of `load` objects how long it held the character (seconds).
    void LearnDeposit(int load, double seconds);
    /// How far ahead it thinks and how many drops it weighs.
    void SetSkill(const AutoSkill& skill);

private:
    struct Choice;
    Choice Plan(float x, double t, int load, uint32_t used, int depth) const;
    float BombRisk(float fromX, float toX, double start, double until) const;
    float SafeTarget(float target) const;
    double TimeToLevel(const Drop& s, float level) const;
    double TravelTime(float from, float to) const;
    double DepositSeconds(int load) const;

    const Snapshot* view = nullptr; // the snapshot being decided on, during Decide only
    std::vector<size_t> candidates; // indexes into view->falling worth planning for
    double depositStart = 0.1;      // seconds from the press until the first crate flies
    double depositPerObject = 0.1;  // and for each deposited object
    int planSteps = AutoSkill::Average().planSteps;
    size_t maxCandidates = AutoSkill::Average().candidates;
    float bombClearance = AutoSkill::Average().bombClearance; // a bomb passing closer beside it hits
    float catchReach = AutoSkill::Average().catchReach; // a drop this far beside the stack still lands on it
    int depositShort = AutoSkill::Average().depositShort; // a stack this short of full may be deposited
    float roomWorth = AutoSkill::Average().roomWorth;     // worth of each place a deposit frees
    float depositOffset =
        AutoSkill::Average().depositOffset; // the deposit spot, on the near side of the chest
};

} // namespace game
