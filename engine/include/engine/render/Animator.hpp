#pragma once
// Animation controllers: boolean flags and triggers drive a small state machine. Each state
// shows a sequence of sprite frames and may tween local position, scale and opacity.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// One key of a tween, at `time` seconds into the state.
struct AnimKey {
    float time = 0.0f;                 ///< seconds into the state (game or real time, as the Animator runs)
    std::optional<Vec3> localPosition; ///< the object's local position at this key, when tweened
    std::optional<Vec3> localScale;    ///< the object's local scale at this key, when tweened
    std::optional<float> opacity; ///< 0..1, written to the Sprite's (or Image's) colour alpha, when tweened
};

/// One state of the machine: sprite frames shown in turn and an optional tween.
struct AnimState {
    std::string name;                ///< unique within the Animator; transitions and Play name it
    std::vector<std::string> frames; ///< sprite assets shown in turn (may be empty)
    float frameSeconds = 0.15f;      ///< how long each frame shows, in seconds
    bool loop = true;                ///< loop frames and tween; else hold the last
    std::vector<AnimKey> keys;       ///< optional tween keys, sorted by time
};

/// A condition on a flag: the flag must equal `value`.
struct AnimCondition {
    std::string flag;  ///< a flag set with SetBool; a flag never set reads false
    bool value = true; ///< the value it must have
    /// Instead: holds when the flag was set true at any moment since the last update, even if it
    /// was cleared again in the same step (a blink that lasts no time still shows).
    bool risen = false;
};

/// A move from one state to another, taken in the Animator's update when it holds.
struct AnimTransition {
    std::string from;                      ///< state name; empty = from any state
    std::string to;                        ///< target state
    std::vector<AnimCondition> conditions; ///< all must hold
    std::string trigger;                   ///< when set, this trigger must be set (and is consumed)
    bool afterEnd = false;                 ///< only once a non-looping state has finished
};

/// A component that drives the Sprite (else the UI Image) and the transform of its own object.
class Animator final : public Component {
public:
    std::vector<AnimState> states;           ///< the first is the entry state
    std::vector<AnimTransition> transitions; ///< tried in order; the first that holds is taken
    bool unscaledTime = false;               ///< run on real time (menus that move while the game is frozen)

    /// Sets a flag; setting it true also counts as a rise for `risen` conditions until the next update.
    void SetBool(const std::string& flag, bool value) {
        flags[flag] = value;
        if (value) {
            raised[flag] = true;
        }
    }
    /// A flag's value (false when never set).
    bool GetBool(const std::string& flag) const;
    /// Sets a trigger; it stays set until a transition that names it is taken or it is reset.
    void SetTrigger(const std::string& trigger) { triggers[trigger] = true; }
    /// Clears a trigger that no transition has consumed yet.
    void ResetTrigger(const std::string& trigger) { triggers.erase(trigger); }
    /// The current state's name.
    const std::string& CurrentState() const;
    /// Seconds spent in the current state (real seconds with unscaledTime, else game seconds).
    float StateTime() const { return stateTime; }
    /// Jumps to a state by name, restarting its time (unknown names are ignored).
    void Play(const std::string& stateName);

    /// Enters the entry state unless Play chose one before.
    void OnStart() override;
    /// Advances the state time, takes the first transition that holds and applies frame and tween.
    void OnUpdate() override;

private:
    void Enter(size_t index);
    void Apply();
    std::map<std::string, bool> flags;
    std::map<std::string, bool> triggers;
    std::map<std::string, bool> raised;
    size_t current = 0;
    float stateTime = 0.0f;
    bool entered = false;
};

} // namespace engine
