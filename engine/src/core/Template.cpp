/*
 * Builds a GameObject by calling the template and hands its ownership to the parent's object, or
 * without a parent to the active scene, falling back to the persistent one.
 */
#include "engine/core/Template.hpp"

#include "engine/core/Engine.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <stdexcept>

namespace engine {

GameObject& Instantiate(const Template& objectTemplate, Vec3 position, Transform* parent) {
    if (!objectTemplate) {
        throw std::invalid_argument("Instantiate called with an empty template");
    }
    std::unique_ptr<GameObject> object = objectTemplate();
    // Taken before the unique_ptr is moved away; the object itself stays where it is on the heap.
    GameObject& ref = *object;
    Engine& engine = Engine::Current();
    if (parent != nullptr) {
        // Place it under the parent while still detached, then bring it to life there.
        Transform& t = ref.GetTransform();
        t.parent = parent;
        parent->children.push_back(&t);
        parent->Object().ownedChildren.push_back(std::move(object));
        // Needs t.parent set first, because the given position is a world position here.
        t.SetPosition(position);
        if (parent->Object().IsLive()) {
            ref.MakeLive();
        }
    } else {
        Scene* scene = engine.Scenes().Active();
        Scene& target = scene != nullptr ? *scene : engine.Scenes().Persistent();
        ref.GetTransform().SetLocalPosition(position);
        target.Add(std::move(object));
    }
    return ref;
}

} // namespace engine
