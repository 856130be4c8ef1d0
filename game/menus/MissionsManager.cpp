#include "game/menus/MissionsManager.hpp"

#include "engine/Engine.hpp"
#include "engine/Singleton.hpp"

namespace game {

MissionsManager* MissionsManager::Instance() { return engine::Singleton<MissionsManager>::Get(); }

void MissionsManager::SetInstance(MissionsManager* manager) { engine::Singleton<MissionsManager>::Set(manager); }

void MissionsManager::OnStart() { engine::Engine::Current().Scenes().KeepAcrossLoads(Object()); }

} // namespace game
