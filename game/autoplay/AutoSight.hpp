#pragma once
// What the built-in player sees of a level, frame by frame: the falling objects in the picture a
// player has in the game's default window (and, for those beside it, what the edge markers tell:
// the side and the height, not where exactly) and their motion,
// the character, the carried stack, the HUD (hearts, load) and whether the deposit button is lit,
// and the level's places as its objects have them (the chest, the walls, the spawn line). Watching
// over many frames it also learns how drops speed up as they fall and how fast the character
// walks. It never reads the random source, the spawner's timer or its list.

#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "game/autoplay/AutoPlanner.hpp"

#include <string_view>
#include <vector>

namespace engine {
class Camera;
class Scene;
} // namespace engine

namespace game {

class CharacterController;

class AutoSight final {
public:
    /// Looks at the level into `out`; false (and `out` left as it was) when no level shows.
    /// `walking` says that a move button has been held for a while, so the character's motion
    /// shows its walking speed.
    bool Look(AutoPlanner::Snapshot& out, bool walking);
    /// A drop is noticed only once it has been in sight this long (seconds).
    void SetReaction(double seconds) { reaction = seconds; }
    /// A new character: what was learned about the last one's walk and drops no longer holds.
    void NewRun();

    /// The first control of that name in the active scene, when it shows (null otherwise).
    static engine::GameObject* FindControl(std::string_view name);
    /// A crate, a bomb or a bonus item.
    static bool IsFalling(const engine::GameObject& o);

    /// The window whose picture it sees: the game's default one.
    static constexpr int WindowWidth = 1280;
    static constexpr int WindowHeight = 720;

private:
    void LearnWalk(const CharacterController& me, bool walking, AutoPlanner::Snapshot& v);
    static void ReadPlaces(const engine::Scene& scene, AutoPlanner::Snapshot& v);
    static void ReadControls(AutoPlanner::Snapshot& v);
    static void ReadHud(const CharacterController& me, AutoPlanner::Snapshot& v);
    static void ReadStackTop(const engine::GameObject& body, AutoPlanner::Snapshot& v);
    void WatchFalling(const engine::Scene& scene, const engine::Camera& camera,
                      const engine::GameObject& body, AutoPlanner::Snapshot& v);

    // A falling object followed since it came into sight.
    struct Watch {
        engine::Handle<engine::GameObject> object;
        double firstSeen;  // in the picture or by its marker
        double speedSince; // first in the picture, below 0 until then
        float firstSpeed;  // its speed then
    };
    std::vector<Watch> watched;
    float pull = 0.0f;   // learned speed-up of falling objects
    float cruise = 0.0f; // learned walking speed, 0 until seen
    float lastX = 0.0f;
    double reaction = 0.0;
};

} // namespace game
