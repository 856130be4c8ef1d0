#include "game/flow/GameOverPanel.hpp"

#include "engine/core/Time.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/flow/GameManager.hpp"
#include "game/objects/ScoreManager.hpp"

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
    const int64_t highScore = scores != nullptr ? scores->GetHighScore() : 0;
    // Decided against the old high score, before SaveScore raises it.
    SetActive(NewHighScore, score > highScore);
    if (engine::Label* label = ScoreText.Get()) {
        label->text = engine::Fill(engine::Tr("Score : {0}"), {engine::Locale::FormatN0(score)});
    }
    if (scores != nullptr) {
        scores->SaveScore();
    }
    SetActive(Panel, true);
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
}

void GameOverPanel::SetMissionCompleteText(const std::string& text) {
    if (engine::Label* label = MissionCompleteText.Get()) {
        label->text = text;
    }
}

} // namespace game
