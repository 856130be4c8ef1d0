#pragma once
// Names a control by its place in the scene, "Canvas/Controls/Left", with "#n" after a name that an
// earlier sibling also has, so a replay finds the same control again whatever the window's size.

#include "engine/core/GameObject.hpp"

#include <string>

namespace game {

class ControlPath final {
public:
    /// Static helper only.
    ControlPath() = delete;

    /// The path of `control` from its scene's root.
    static std::string Of(const engine::GameObject& control);
    /// The live object at `path` in the loaded scenes (persistent scene first), or null.
    static engine::GameObject* Find(const std::string& path);
};

} // namespace game
