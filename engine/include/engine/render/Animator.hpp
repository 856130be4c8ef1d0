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
    float time = 0.0f;
    std::optional<Vec3> localPosition;
    std::optional<Vec3> localScale;
    std::optional<float> opacity;
};

struct AnimState {
    std::string name;
    std::vector<std::string> frames; ///< sprite assets shown in turn (may be empty)
    float frameSeconds = 0.15f;      ///< how long each frame shows
    bool loop = true;                ///< loop frames and tween; else hold the last
    std::vector<AnimKey> keys;       ///< optional tween keys, sorted by time
};

/// A condition on a flag: the flag must equal `value`.
struct AnimCondition {
    std::string flag;
    bool value = true;
    /// Instead: holds when the flag was set true at any moment since the last update, even if it
    /// was cleared again in the same step (a blink that lasts no time still shows).
    bool risen = false;
};

struct AnimTransition {
    std::string from;                      ///< state name; empty = from any state
    std::string to;                        ///< target state
    std::vector<AnimCondition> conditions; ///< all must hold
    std::string trigger;                   ///< when set, this trigger must be set (and is consumed)
    bool afterEnd = false;                 ///< only once a non-looping state has finished
};

class Animator final : public Component {
public:
    std::vector<AnimState> states;           ///< the first is the entry state
    std::vector<AnimTransition> transitions; ///< tried in order; the first that holds is taken
    bool unscaledTime = false;               ///< run on real time (menus that move while the game is frozen)

    void SetBool(const std::string& flag, bool value) {
        flags[flag] = value;
        if (value) {
            raised[flag] = true;
        }
    }
    bool GetBool(const std::string& flag) const;
    void SetTrigger(const std::string& trigger) { triggers[trigger] = true; }
    void ResetTrigger(const std::string& trigger) { triggers.erase(trigger); }
    /// The current state's name.
    const std::string& CurrentState() const;
    /// Seconds spent in the current state.
    float StateTime() const { return stateTime; }
    /// Jumps to a state by name (unknown names are ignored).
    void Play(const std::string& stateName);

    void OnStart() override;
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
