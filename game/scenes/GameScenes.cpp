#include "game/scenes/GameScenes.hpp"

#include "game/scenes/SceneBuilders.hpp"

namespace game {

void RegisterScenes(engine::SceneManager& scenes) {
    scenes.Register("MainMenu", BuildMainMenuScene);
    scenes.Register("Game", BuildSummerLevelScene);
}

void OpenStartupScene(engine::SceneManager& scenes, const SessionSettings& settings) {
    scenes.Register(StartupSceneName, [settings](engine::Scene& scene) { BuildStartupScene(scene, settings); });
    scenes.OpenFirst(StartupSceneName);
}

void PrintSessionSummary(const SessionSettings&) {}

} // namespace game
