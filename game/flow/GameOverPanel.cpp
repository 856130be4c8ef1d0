#include "game/flow/GameOverPanel.hpp"

#include "engine/core/Time.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/flow/DailyChallenge.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/objects/ScoreManager.hpp"
#include "game/replay/ReplayDesk.hpp"

#include <algorithm>
#include <cstdint>

namespace game {

namespace {

void SetActive(const engine::Handle<engine::GameObject>& object, bool active) {
    if (engine::GameObject* target = object.Get()) {
        target->SetActive(active);
    }
}

// The offer's buttons belong to the end of a run: once play has gone on (a continue, or a panel
// left up over a run in play) they must not show an interstitial or start another advertisement.
bool RunInPlay() {
    const GameManager* gm = GameManager::Instance();
    return gm != nullptr && (gm->GameState() == GameManager::INGAME || gm->GameState() == GameManager::PAUSE);
}

} // namespace

void GameOverPanel::OnCreated() {
    Instance = this;
}

void GameOverPanel::ShowPanel() {
    ScoreManager* scores = ScoreManager::Instance();
    const int64_t score = scores != nullptr ? scores->Score() : 0;
    // A run played back is someone's past run, watched: its end is no best of the watcher's, and it
    // pays, counts and keeps nothing (its store is a fresh one, whose high score is always 0).
    const bool watched = ReplayDesk::Current() == ReplayDesk::Mode::Play;
    const int64_t highScore = scores != nullptr ? scores->GetHighScore() : 0;
    // Decided against the old high score, before SaveScore raises it.
    const bool newBest = !watched && score > highScore && score > 0;
    SetActive(NewHighScore, !watched && score > highScore);
    if (engine::Label* label = ScoreText.Get()) {
        label->text = engine::Fill(engine::Tr("Score : {0}"), {engine::Locale::FormatN0(score)});
    }
    if (scores != nullptr && !watched) {
        scores->SaveScore();
    }
    int64_t gold = watched ? 0 : PayRunGold(score);
    if (const GameManager* manager = GameManager::Instance();
        manager != nullptr && manager->dailyRun && !watched) {
        gold = MissionsManager::AddGold(gold, DailyChallenge::PayToday()); // once a day, the first time
    }
    if (engine::Label* label = RunGoldText.Get()) {
        label->text = engine::Fill(engine::Tr("+{0} gold"), {engine::Locale::FormatN0(gold)});
    }
    SetActive(RunGold, gold > 0);
    SetActive(Panel, true);
    SoundManager* sound = SoundManager::Instance();
    CoinBurst* burst = CoinBurst::Instance.Get();
    if (newBest) {
        if (burst != nullptr && NewHighScore.Get() != nullptr) {
            burst->BurstFrom(*NewHighScore.Get(), 12, "art/star.svg");
        }
        if (sound != nullptr) {
            sound->PlayCheerSound();
        }
    }
    if (gold > 0) {
        if (burst != nullptr && RunGold.Get() != nullptr) {
            burst->BurstFrom(*RunGold.Get(), static_cast<int>(std::min<int64_t>(6 + gold / 40, 16)));
        }
        if (sound != nullptr && !newBest) {
            sound->PlayGoldSound();
        }
    }
}

int64_t GameOverPanel::GoldFor(int64_t score) {
    return score > 0 ? score / PointsPerGold : 0;
}

int64_t GameOverPanel::PayRunGold(int64_t score) {
    // Only the score added since the last payout counts: a continue keeps the score it had.
    const int64_t earned = score > scorePaid ? GoldFor(score) - GoldFor(scorePaid) : 0;
    scorePaid = std::max(scorePaid, score);
    const int64_t owed = MissionsManager::AddGold(unpaidGold, earned);
    if (owed <= 0) {
        return 0;
    }
    const bool saved = DataSaver::UpdateProgress("the gold of this run", [owed](SavedData& data) {
        data.Gold = MissionsManager::AddGold(data.Gold, owed);
        return true;
    });
    if (!saved) {
        unpaidGold = owed;
        return 0;
    }
    unpaidGold = 0;
    return owed;
}

void GameOverPanel::HidePanel() {
    SetActive(Panel, false);
    // The run goes on: an offer still counting (a rewarded advertisement shorter than its countdown)
    // and the mission notice go with the panel, or their buttons would stay pressable in play.
    StopTimer();
    SetActive(WatchAdPanel, false);
    SetActive(MissionCompletePanel, false);
}

void GameOverPanel::ShowAdPanel() {
    // A countdown left from an earlier offer would cut this one short.
    StopTimer();
    SetActive(WatchAdPanel, true);
    timer = AdPanelTimer;
    timeLeft = AdPanelTimer;
    StartRoutine(Countdown());
}

engine::Routine GameOverPanel::Countdown() {
    float normalisedTime = 0.0f;
    while (normalisedTime <= 1.0f) {
        if (engine::Image* fill = timerFill.Get()) {
            fill->fillAmount = normalisedTime;
        }
        // Real time: game time is frozen while the panel is up. A countdown without length ends at
        // once instead of never.
        const float elapsed = engine::Time::UnscaledDeltaTime();
        normalisedTime += timer > 0.0f ? elapsed / timer : 2.0f;
        timeLeft -= elapsed;
        if (engine::Label* label = ADTimeRemaining.Get()) {
            label->text = engine::Locale::FormatF0(timeLeft);
        }
        co_await engine::NextFrame();
    }
    SetActive(WatchAdPanel, false);
}

void GameOverPanel::HideAdPanel() {
    if (RunInPlay()) {
        return;
    }
    StopTimer();
    SetActive(WatchAdPanel, false);
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowInterstitial();
    }
}

void GameOverPanel::StopTimer() {
    StopAllRoutines();
    if (engine::Image* fill = timerFill.Get()) {
        fill->fillAmount = 0.0f;
    }
}

void GameOverPanel::PlayAgain() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->PlayGame();
    }
}

void GameOverPanel::ShowMissionCompletePanel() {
    SetActive(MissionCompletePanel, true);
    CoinBurst* burst = CoinBurst::Instance.Get();
    if (burst != nullptr && MissionCompletePanel.Get() != nullptr) {
        burst->BurstFrom(*MissionCompletePanel.Get(), 14);
    }
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->PlayGoldSound();
    }
}

void GameOverPanel::SetMissionCompleteText(const std::string& text) {
    if (engine::Label* label = MissionCompleteText.Get()) {
        label->text = text;
    }
}

} // namespace game
