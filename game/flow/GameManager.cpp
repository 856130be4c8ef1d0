#include "game/flow/GameManager.hpp"

#include "engine/Engine.hpp"
#include "engine/GameObject.hpp"
#include "engine/Network.hpp"
#include "engine/Preferences.hpp"
#include "engine/Singleton.hpp"
#include "engine/Time.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/objects/ObjectSpawner.hpp"

namespace game {

namespace {
engine::Preferences& Prefs() { return engine::Engine::Current().Prefs(); }

void SpawnCharacter() {
    if (CharacterSpawner* spawner = CharacterSpawner::Instance()) {
        spawner->SpawnCharacter();
    }
}
} // namespace

GameManager* GameManager::Instance() { return engine::Singleton<GameManager>::Get(); }
void GameManager::SetInstance(GameManager* manager) { engine::Singleton<GameManager>::Set(manager); }

void GameManager::OnStart() {
    engine::Engine::Current().Scenes().KeepAcrossLoads(Object());
    engine::Time::SetTargetFrameRate(60);
    ExitMatch();
}

bool GameManager::IsSignedIn() {
    if (Prefs().HasKey(SIGNIN)) {
        return Prefs().GetInt(SIGNIN) == 1;
    }
    Prefs().SetInt(SIGNIN, 2);
    return false;
}

void GameManager::SetIsSignedIn(bool signedIn) { Prefs().SetInt(SIGNIN, signedIn ? 1 : 2); }

bool GameManager::FirstTime() const { return Prefs().GetInt(FIRSTTIME, 0) == 0; }

void GameManager::SetFirstTime(bool firstTime) {
    // Called at game over: a flag that could not be stored must not stop the panel from showing.
    if (!firstTime) {
        Prefs().TrySetInt(FIRSTTIME, 1);
    }
}

void GameManager::ExitMatch() {
    gameState = MENU;
    engine::Time::SetTimeScale(1.0f);
    engine::Engine::Current().Scenes().LoadScene("MainMenu");
}

void GameManager::PlayGame() {
    engine::Time::SetTimeScale(1.0f);
    RewardedImpressionsShown = 0;
    StartRoutine(LoadGame());
}

std::string GameManager::LevelScene(int32_t level) {
    switch (level) {
    case 0:
        return "Game";
    case 1:
        return "Winter";
    case 2:
        return "Autumn";
    case 3:
        return "Dawn";
    default:
        return {};
    }
}

engine::Routine GameManager::LoadGame() {
    IsMissionCompleted = false;
    const std::string scene = LevelScene(currentLevel);
    if (scene.empty()) {
        SpawnCharacter();
        co_return;
    }
    std::shared_ptr<engine::AsyncOperation> loading = engine::Engine::Current().Scenes().LoadSceneAsync(scene);
    while (!loading->IsDone()) {
        // A newer load (a second Play, or the menu) took this one's place: its character is not placed.
        if (loading->IsSuperseded()) {
            co_return;
        }
        co_await engine::NextFrame();
    }
    loading.reset();
    SpawnCharacter();
}

void GameManager::LoadTutorial() { engine::Engine::Current().Scenes().LoadScene("Tutorial"); }

void GameManager::StartTimer() { gameState = INGAME; }

void GameManager::Pause() {
    gameState = PAUSE;
    engine::Time::SetTimeScale(0.0f);
}

void GameManager::Resume() {
    if (gameState == GAMEOVER) {
        if (ObjectSpawner* spawner = ObjectSpawner::Instance.Get()) {
            for (auto& handle : spawner->ObjectsInScene) {
                engine::GameObject::Destroy(handle.Get());
            }
            spawner->ObjectsInScene.clear();
        }
    }
    gameState = INGAME;
    if (GameOverPanel* panel = GameOverPanel::Instance.Get()) {
        panel->HidePanel();
    }
    engine::Time::SetTimeScale(1.0f);
}

void GameManager::GameOver() {
    gameState = GAMEOVER;
    engine::Time::SetTimeScale(0.0f);
    SetFirstTime(false);
    AdsManager* ads = AdsManager::Instance();
    const bool rewardedReady = ads != nullptr && ads->IsRewardedAdLoaded();
    GameOverPanel* panel = GameOverPanel::Instance.Get();
    if (panel != nullptr) {
        panel->ShowPanel();
    }
    if (rewardedReady && RewardedImpressionsShown <= 1 && panel != nullptr) {
        panel->ShowAdPanel();
    }
}

bool GameManager::IsInternetConnected() const {
    return engine::Network::Current() != engine::Network::Reachability::NotReachable;
}

} // namespace game
