/*
 * Turns an object into a slash-separated path and a path back into an object. Of climbs the
 * parents to the root and joins the steps in reverse; Find starts at the live roots and goes down
 * one child per step. Both build their steps with Step and RootStep, so a path leads back to its
 * object as long as names and the order of same-named siblings are unchanged.
 */
#include "game/replay/ControlPath.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"

#include <vector>

namespace game {

namespace {

// The name with its rank among the earlier siblings of the same name.
template <class List, class Get>
std::string Step(const List& siblings, const engine::GameObject& o, Get get) {
    // Three siblings named "Left" become "Left", "Left#1" and "Left#2". Destroyed siblings still
    // in the list count too.
    int rank = 0;
    for (const auto& s : siblings) {
        const engine::GameObject& other = get(s);
        if (&other == &o) {
            break;
        }
        if (other.name == o.name) {
            ++rank;
        }
    }
    return rank == 0 ? o.name : o.name + "#" + std::to_string(rank);
}

std::string RootStep(const engine::GameObject& root) {
    for (engine::Scene* scene : engine::Engine::Current().Scenes().Loaded()) {
        for (const auto& r : scene->Roots()) {
            if (r.get() == &root) {
                return Step(scene->Roots(), root,
                            [](const auto& p) -> const engine::GameObject& { return *p; });
            }
        }
    }
    // A root in no loaded scene has no siblings to rank against, so its plain name stands.
    return root.name;
}

} // namespace

std::string ControlPath::Of(const engine::GameObject& control) {
    std::vector<std::string> steps;
    const engine::GameObject* o = &control;
    while (const engine::Transform* parent = o->GetTransform().Parent()) {
        steps.push_back(
            Step(parent->Children(), *o,
                 [](const engine::Transform* t) -> const engine::GameObject& { return t->Object(); }));
        o = &parent->Object();
    }
    steps.push_back(RootStep(*o));
    std::string path;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        path += (path.empty() ? "" : "/") + *it;
    }
    return path;
}

engine::GameObject* ControlPath::Find(const std::string& path) {
    for (engine::Scene* scene : engine::Engine::Current().Scenes().Loaded()) {
        for (const auto& root : scene->Roots()) {
            engine::GameObject* o = root.get();
            if (o->IsDestroyed()) {
                continue;
            }
            std::string rest = path;
            const std::string first = rest.substr(0, rest.find('/'));
            if (RootStep(*o) != first) {
                continue;
            }
            // For "Canvas/Left", first is "Canvas" and rest becomes "Left", the +1 dropping the
            // slash. Without a slash first is the whole path and rest ends up empty.
            rest = rest.size() > first.size() ? rest.substr(first.size() + 1) : std::string();
            while (o != nullptr && !rest.empty()) {
                const std::string step = rest.substr(0, rest.find('/'));
                rest = rest.size() > step.size() ? rest.substr(step.size() + 1) : std::string();
                engine::GameObject* next = nullptr;
                for (engine::Transform* child : o->GetTransform().Children()) {
                    if (Step(o->GetTransform().Children(), child->Object(),
                             [](const engine::Transform* t) -> const engine::GameObject& {
                                 return t->Object();
                             }) == step) {
                        next = &child->Object();
                        break;
                    }
                }
                // Null when no child matched, which ends the descent; the search then goes on with
                // the next root, since another scene may have a root of the same step.
                o = next;
            }
            if (o != nullptr && !o->IsDestroyed()) {
                return o;
            }
        }
    }
    return nullptr;
}

} // namespace game
