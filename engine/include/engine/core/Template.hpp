#pragma once
// Templates: functions that build a fresh, detached object tree, and instantiation.

#include "engine/core/GameObject.hpp"
#include "engine/core/Math.hpp"

#include <functional>
#include <memory>

namespace engine {

/// Builds a new detached object tree each time it is called.
using Template = std::function<std::unique_ptr<GameObject>()>;

/// Builds a copy of the template, places it at the world position (under `parent` when given,
/// else at the top level of the active scene, or of the persistent one before any load) and runs its
/// created hooks. Answers the new object, owned by its scene or parent: valid until it is destroyed.
/// Throws std::invalid_argument for an empty template. Main thread only.
GameObject& Instantiate(const Template& objectTemplate, Vec3 position, Transform* parent = nullptr);

} // namespace engine
