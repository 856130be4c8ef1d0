#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

#include <cstdint>
#include <deque>

namespace game {

/// The objects of the carried stack, bottom first, in the order they were caught. One per level scene;
/// it owns none of them.
class CollectedObjects final : public engine::Component {
public:
    /// The live queue, set when it is created; reads empty once its scene is gone.
    static inline engine::Handle<CollectedObjects> Instance;

    /// First in, first out; an entry reads null if its object was destroyed while carried.
    std::deque<engine::Handle<engine::GameObject>> objects;

    /// Sets `Instance`.
    void OnCreated() override;

    /// Appends a caught object, then takes it out of the spawner's list of falling objects.
    void EnQueue(engine::GameObject& object);
    /// Removes and answers the oldest object; null when the queue is empty or that object is gone.
    engine::GameObject* DeQueue();
    /// Number of queued objects.
    int32_t QueueSize() const { return static_cast<int32_t>(objects.size()); }
};

} // namespace game
