/*
 * Plays named states on an object: picture frames at a steady rate, and tweened keys for position,
 * scale and opacity. OnStart enters the first state unless one was entered already. OnUpdate then
 * advances the state's time, looks for a transition whose conditions hold, and either plays its
 * target or shows the current state. Both ways lead to Apply, which does the writing to the
 * object's transform, Sprite or Image.
 */
#include "engine/render/Animator.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Lives as long as the program, so CurrentState can return a reference to it.
const std::string emptyName;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

// Value of one tweened channel at time t, from the keys that set it.
template <class T, class Get> std::optional<T> Sample(const std::vector<AnimKey>& keys, float t, Get get) {
    // These end as the last key at or before t and the first one later, so the keys must be in
    // order of time. Opacity 0 at 0 s and 1 at 2 s give 0.25 at 0.5 s; outside the keys the
    // nearest value holds.
    const AnimKey* before = nullptr;
    const AnimKey* after = nullptr;
    for (const AnimKey& k : keys) {
        if (!get(k)) {
            continue;
        }
        if (k.time <= t) {
            before = &k;
        } else {
            after = &k;
            break;
        }
    }
    if (before == nullptr && after == nullptr) {
        return std::nullopt;
    }
    if (before == nullptr) {
        return *get(*after);
    }
    if (after == nullptr) {
        return *get(*before);
    }
    const float span = after->time - before->time;
    const float f = span <= 0.0f ? 1.0f : (t - before->time) / span;
    return Lerp(*get(*before), *get(*after), f);
}

// The longer of frames and keys: 4 frames of 0.25 s with a last key at 1.5 s give 1.5 s.
float StateLength(const AnimState& s) {
    float len = static_cast<float>(s.frames.size()) * s.frameSeconds;
    for (const AnimKey& k : s.keys) {
        len = std::max(len, k.time);
    }
    return len;
}
} // namespace

bool Animator::GetBool(const std::string& flag) const {
    auto it = flags.find(flag);
    return it != flags.end() && it->second;
}

const std::string& Animator::CurrentState() const {
    return current < states.size() ? states[current].name : emptyName;
}

void Animator::Play(const std::string& stateName) {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) {
            Enter(i);
            return;
        }
    }
}

void Animator::Enter(size_t index) {
    current = index;
    stateTime = 0.0f;
    entered = true;
    Apply();
}

void Animator::OnStart() {
    if (!entered && !states.empty()) {
        Enter(0);
    }
}

void Animator::OnUpdate() {
    if (states.empty()) {
        return;
    }
    stateTime += unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    const AnimState& state = states[current];
    // A looping state never finishes, so transitions with afterEnd do not leave it.
    const bool finished = !state.loop && stateTime >= StateLength(state);
    // Tried in their listed order; the first that holds wins, and at most one is taken per update.
    for (const AnimTransition& tr : transitions) {
        if (!tr.from.empty() && tr.from != state.name) {
            continue;
        }
        if (tr.to == state.name && tr.from.empty() && tr.trigger.empty()) {
            continue; // an any-state rule does not restart the state it leads to
        }
        if (tr.afterEnd && !finished) {
            continue;
        }
        bool ok = std::all_of(tr.conditions.begin(), tr.conditions.end(), [&](const AnimCondition& c) {
            if (c.risen) {
                auto r = raised.find(c.flag);
                return r != raised.end() && r->second;
            }
            return GetBool(c.flag) == c.value;
        });
        // Looked at after the conditions, so a trigger is not used up while they fail.
        if (ok && !tr.trigger.empty()) {
            auto it = triggers.find(tr.trigger);
            ok = it != triggers.end() && it->second;
            if (ok) {
                triggers.erase(it);
            }
        }
        if (ok) {
            raised.clear();
            Play(tr.to);
            return;
        }
    }
    // Cleared here as on the transition path above, so a rise counts for one update.
    raised.clear();
    Apply();
}

void Animator::Apply() {
    if (current >= states.size()) {
        return;
    }
    const AnimState& s = states[current];
    float t = stateTime;
    const float len = StateLength(s);
    if (s.loop && len > 0.0f) {
        // Wraps the time into one round: 5.5 s in a loop of 2 s shows 1.5 s.
        t = std::fmod(t, len);
    }
    if (!s.frames.empty()) {
        size_t frame = s.frameSeconds > 0.0f ? static_cast<size_t>(t / s.frameSeconds) : 0;
        // Past the end of a state that does not loop, the last frame stays.
        frame = std::min(frame, s.frames.size() - 1);
        if (auto* sprite = Object().GetComponent<Sprite>()) {
            sprite->image = s.frames[frame];
        } else if (auto* image = Object().GetComponent<Image>()) {
            image->sprite = s.frames[frame];
        }
    }
    if (s.keys.empty()) {
        return;
    }
    Transform& tr = GetTransform();
    // A channel that no key sets gives nothing, and that part of the object is left alone.
    if (auto p = Sample<Vec3>(s.keys, t, [](const AnimKey& k) { return k.localPosition; })) {
        tr.SetLocalPosition(*p);
    }
    if (auto sc = Sample<Vec3>(s.keys, t, [](const AnimKey& k) { return k.localScale; })) {
        tr.SetLocalScale(*sc);
    }
    if (auto o = Sample<float>(s.keys, t, [](const AnimKey& k) { return k.opacity; })) {
        if (auto* sprite = Object().GetComponent<Sprite>()) {
            sprite->color.a = *o;
        } else if (auto* image = Object().GetComponent<Image>()) {
            image->color.a = *o;
        }
    }
}

} // namespace engine
