#include "game/flow/GameManager.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/core/Time.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Network.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/AdImpressions.hpp"
#include "game/flow/DailyChallenge.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "game/flow/Prefs.hpp"
#include "game/flow/Settings.hpp"
#include "game/objects/ObjectSpawner.hpp"

#include <chrono>
#include <cstdio>

namespace game {

namespace {
void SpawnCharacter() {
    if (CharacterSpawner* spawner = CharacterSpawner::Instance()) {
        spawner->SpawnCharacter();
    }
}
} // namespace

GameManager* GameManager::Instance() {
    return engine::Singleton<GameManager>::Get();
}
void GameManager::SetInstance(GameManager* manager) {
    engine::Singleton<GameManager>::Set(manager);
}

void GameManager::OnStart() {
    KeepAcrossLoads();
    Settings::Check(); // a damaged setting is told about once and put back to its default
    engine::Time::SetTargetFrameRate(60);
    ExitMatch();
}

bool GameManager::IsSignedIn() {
    if (Prefs().HasKey(SIGNIN)) {
        return Prefs().GetInt(SIGNIN) == 1;
    }
    // Read during sign-ins and menu starts: a flag that cannot be stored (with a warning line) must
    // not stop them.
    Prefs().TrySetInt(SIGNIN, 2);
    return false;
}

void GameManager::SetIsSignedIn(bool signedIn) {
    Prefs().TrySetInt(SIGNIN, signedIn ? 1 : 2);
}

bool GameManager::FirstTime() const {
    return Prefs().GetInt(FIRSTTIME, 0) == 0;
}

void GameManager::SetFirstTime(bool firstTime) {
    // Called at game over: a flag that could not be stored must not stop the panel from showing.
    if (!firstTime) {
        Prefs().TrySetInt(FIRSTTIME, 1);
    }
}

void GameManager::ExitMatch() {
    gameState = MENU;
    dailyRun = false;
    engine::Time::SetTimeScale(1.0f);
    Scenes().LoadScene("MainMenu");
}

void GameManager::PlayGame() {
    engine::Time::SetTimeScale(1.0f);
    if (dailyRun) {
        // Every daily run of the day, Play Again too, meets the same drops.
        engine::Random::Seed(DailyChallenge::Seed(DailyChallenge::Today()));
    }
    RewardedImpressionsShown = 0;
    StartRoutine(LoadGame());
}

void GameManager::PlayDaily() {
    dailyRun = true;
    currentLevel = DailyChallenge::Level(engine::Clock::Now(), LevelCount());
    PlayGame();
}

std::string GameManager::LevelScene(int32_t level) const {
    return level >= 0 && level < LevelCount() ? levels[static_cast<std::size_t>(level)].scene : std::string();
}

std::string GameManager::LevelName(int32_t level) const {
    return level >= 0 && level < LevelCount() ? levels[static_cast<std::size_t>(level)].name : std::string();
}

engine::Routine GameManager::LoadGame() {
    IsMissionCompleted = false;
    const std::string scene = LevelScene(currentLevel);
    if (scene.empty()) {
        SpawnCharacter();
        co_return;
    }
    std::shared_ptr<engine::AsyncOperation> loading = Scenes().LoadSceneAsync(scene);
    while (!loading->IsDone()) {
        // A newer load (a second Play, or the menu) took this one's place, or the level could not be
        // loaded: no character is placed into whatever scene is showing.
        if (loading->IsSuperseded() || loading->IsFailed()) {
            co_return;
        }
        co_await engine::NextFrame();
    }
    loading.reset();
    SpawnCharacter();
}

void GameManager::LoadTutorial() {
    Scenes().LoadScene("Tutorial");
}

void GameManager::StartTimer() {
    gameState = INGAME;
}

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

// Interstitial caps. Each network's date is that of its last counted interstitial (or of the
// record's creation) and its count is how many were counted since the window began.

namespace {
struct NetworkSlot {
    std::optional<std::string>& date;
    int32_t& count;
};

NetworkSlot Slot(AdImpressions& record, bool IsGoogle) {
    if (IsGoogle) {
        return {record.GoogleInterstitalDate, record.GoogleInterstitalImpressions};
    }
    return {record.VideoInterstiitalDate, record.TotalVideoInterstitialImpression};
}

std::optional<AdImpressions> LoadImpressions() {
    DataSaver* saver = DataSaver::Instance();
    return saver != nullptr ? saver->LoadClass<AdImpressions>(GameManager::ADIMPRESSIONS) : std::nullopt;
}

void SaveImpressions(const AdImpressions& record) {
    if (DataSaver* saver = DataSaver::Instance()) {
        // Asked from buttons and the menu's opening: a count that cannot be stored stops nothing.
        saver->TrySaveClass(record, GameManager::ADIMPRESSIONS);
    }
}

// The network's last time. An absent date counts as now. A date that cannot be read (a damaged
// record, or text from an older build) also counts as now and is stored as now, so the network
// waits one minute instead of never showing again. So does a date more than a day ahead of now:
// it was written while the clock was set wrong, and would otherwise block the network until the
// clock caught up with it, years later perhaps. Answers whether the record was changed.
bool LastTime(NetworkSlot slot, std::chrono::system_clock::time_point now,
              std::chrono::system_clock::time_point& last) {
    last = now;
    if (!slot.date.has_value()) {
        return false;
    }
    const std::optional<std::chrono::system_clock::time_point> parsed =
        engine::Locale::ParseStoredDate(*slot.date);
    if (parsed && *parsed <= now + std::chrono::hours(24)) {
        last = *parsed;
        return false;
    }
    std::fprintf(stderr, "cratefall: %s interstitial date \"%s\" taken as now\n",
                 parsed ? "future" : "unreadable", slot.date->c_str());
    slot.date = engine::Locale::FormatStoredDate(now);
    return true;
}

// Whole seconds from `last` to `now`, negative when the clock was set back; never overflows.
long long ElapsedSeconds(std::chrono::system_clock::time_point last,
                         std::chrono::system_clock::time_point now) {
    using std::chrono::floor;
    using std::chrono::seconds;
    return floor<seconds>(now.time_since_epoch()).count() - floor<seconds>(last.time_since_epoch()).count();
}

// A count below zero can only come from a damaged record; it counts as none shown.
int32_t Count(const NetworkSlot& slot) {
    return slot.count < 0 ? 0 : slot.count;
}

constexpr long long Minute = 60;
constexpr long long Day = 24 * 60 * 60;
} // namespace

bool GameManager::IsInterstitialLimitReached(bool IsGoogle) {
    const auto now = engine::Clock::Now();
    std::optional<AdImpressions> record = LoadImpressions();
    if (!record) {
        AdImpressions fresh;
        fresh.GoogleInterstitalDate = engine::Locale::FormatStoredDate(now);
        fresh.VideoInterstiitalDate = fresh.GoogleInterstitalDate;
        SaveImpressions(fresh);
        return false;
    }
    NetworkSlot slot = Slot(*record, IsGoogle);
    std::chrono::system_clock::time_point last;
    if (LastTime(slot, now, last)) {
        SaveImpressions(*record);
    }
    const long long elapsed = ElapsedSeconds(last, now);
    if (elapsed < Minute) {
        return true; // a clock set back lands here too, until it passes the stored time
    }
    if (elapsed >= Day) {
        return false;
    }
    return Count(slot) >= MAXINTERSTITIALADSPERDAY;
}

void GameManager::CountInterstitialImpression(bool IsGoogle) {
    const auto now = engine::Clock::Now();
    std::optional<AdImpressions> record = LoadImpressions();
    if (!record) {
        return;
    }
    NetworkSlot slot = Slot(*record, IsGoogle);
    std::chrono::system_clock::time_point last;
    LastTime(slot, now, last);
    if (ElapsedSeconds(last, now) >= Day) {
        slot.count = 1;
    } else if (Count(slot) >= MAXINTERSTITIALADSPERDAY) {
        return;
    } else {
        slot.count = Count(slot) + 1;
    }
    slot.date = engine::Locale::FormatStoredDate(now);
    SaveImpressions(*record);
}

} // namespace game
