#include "engine/GameObject.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneBuilders.hpp"

namespace game {

void BuildStartupScene(engine::Scene& scene, const SessionSettings& /*settings*/) {
    // Each persistent manager sits on its own object and moves itself to the persistent
    // scene before its first frame; the game manager then opens the main menu.
    scene.CreateObject("GameManager").AddComponent<GameManager>();
    scene.CreateObject("DataSaver").AddComponent<DataSaver>();

    auto& spawner = scene.CreateObject("CharacterSpawner").AddComponent<CharacterSpawner>();
    spawner.characters = CharacterRoster();
    spawner.posX = -1.5f;
    spawner.posY = layout::CharacterY;

    scene.CreateObject("AdsManager").AddComponent<AdsManager>();
}

} // namespace game
