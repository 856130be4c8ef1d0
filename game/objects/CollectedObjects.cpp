/*
 * Moves a caught object from the spawner's falling list to the carried queue, and hands objects
 * back oldest first.
 */
#include "game/objects/CollectedObjects.hpp"

#include "game/objects/ObjectSpawner.hpp"

namespace game {

void CollectedObjects::OnCreated() {
    Instance = this;
}

void CollectedObjects::EnQueue(engine::GameObject& object) {
    objects.emplace_back(&object);
    if (ObjectSpawner* spawner = ObjectSpawner::Instance.Get()) {
        spawner->RemoveFromObjectsInScene(object);
    }
}

engine::GameObject* CollectedObjects::DeQueue() {
    if (objects.empty()) {
        return nullptr;
    }
    // A destroyed object's entry is popped too, so null does not prove the queue is empty.
    engine::GameObject* oldest = objects.front().Get();
    objects.pop_front();
    return oldest;
}

} // namespace game
