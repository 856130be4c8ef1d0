/*
 * Forwards what a component asks for to its owner object or to the current engine. Apart from
 * IsActive and StopAllRoutines, the calls here check for neither, so they need an attached
 * component or a running engine.
 */
#include "engine/core/Component.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/RoutineScheduler.hpp"

namespace engine {

Transform& Component::GetTransform() const {
    return owner->GetTransform();
}

bool Component::IsActive() const {
    return !destroyed && owner != nullptr && owner->ActiveInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!IsActive()) {
        return {}; // an inactive component cannot run routines
    }
    return Engine::Current().Routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    handle.Stop();
}

void Component::KeepAcrossLoads() {
    Scenes().KeepAcrossLoads(*owner);
}

SceneManager& Component::Scenes() {
    return Engine::Current().Scenes();
}

Input& Component::GetInput() {
    return Engine::Current().GetInput();
}

// GameObject::EndComponent calls this even when no engine exists, hence the check before
// Current().
void Component::StopAllRoutines() {
    if (Engine::HasCurrent()) {
        Engine::Current().Routines().StopAll(this);
    }
}

} // namespace engine
