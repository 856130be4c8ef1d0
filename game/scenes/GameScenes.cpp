#include "game/scenes/GameScenes.hpp"

#include "game/flow/AutoPlayer.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <cstdio>

namespace game {

void RegisterScenes(engine::SceneManager& scenes) {
    scenes.Register("MainMenu", BuildMainMenuScene);
    scenes.Register("Tutorial", BuildTutorialScene);
    for (const LevelDefinition& level : Levels()) {
        scenes.Register(level.sceneName, [&level](engine::Scene& scene) { BuildLevelScene(scene, level); });
    }
}

void OpenStartupScene(engine::SceneManager& scenes, const SessionSettings& settings) {
    scenes.Register(StartupSceneName, [settings](engine::Scene& scene) { BuildStartupScene(scene, settings); });
    scenes.OpenFirst(StartupSceneName);
}

void PrintSessionSummary(const SessionSettings& settings) {
    if (!settings.autoplay) {
        return;
    }
    if (const AutoPlayer* player = AutoPlayer::Instance()) {
        std::printf("%s\n", player->SummaryLine().c_str());
    }
}

} // namespace game
