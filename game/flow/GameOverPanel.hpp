#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

#include <cstdint>
#include <string>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

/// The end of a run: the final score with the new-high-score mark, Play Again, the continue offer
/// with its countdown, and the mission-complete notice. One per level scene; it owns none of the
/// panels, labels or images it is wired to.
class GameOverPanel final : public engine::Component {
public:
    /// The live panel, set when it is created; reads empty once its scene is gone.
    static inline engine::Handle<GameOverPanel> Instance;

    engine::Handle<engine::GameObject> Panel;                ///< the game-over panel itself
    engine::Handle<engine::GameObject> WatchAdPanel;         ///< the continue offer
    engine::Handle<engine::GameObject> MissionCompletePanel; ///< the mission-complete notice
    engine::Handle<engine::GameObject> NewHighScore;         ///< the new-high-score mark in the panel
    engine::Handle<engine::Label> ScoreText;                 ///< "Score : <n>"
    engine::Handle<engine::Label> ADTimeRemaining;           ///< whole seconds left on the offer
    engine::Handle<engine::Label> MissionCompleteText;       ///< the mission-complete message
    engine::Handle<engine::GameObject> RunGold;              ///< the line of gold this run earned
    engine::Handle<engine::Label> RunGoldText;               ///< "+<n> gold"
    /// Points of score that earn one gold at the end of a run, on top of the missions' rewards.
    static constexpr int64_t PointsPerGold = 500;
    float AdPanelTimer = 5.0f;               ///< length of the offer, real seconds
    engine::Handle<engine::Image> timerFill; ///< fills from 0 to 1 as the offer runs out
    float timer = 0.0f;                      ///< length of the running countdown, real seconds
    float timeLeft = 0.0f; ///< real seconds left on the running countdown (may end just below 0)

    /// Sets `Instance`.
    void OnCreated() override;

    /// Shows the run's score, marks a new high score (against the old one), saves the score and pays
    /// the run's gold.
    void ShowPanel();
    /// Gold a run of `score` earns.
    static int64_t GoldFor(int64_t score);
    /// Pays the gold `score` earns beyond what this run was paid at an earlier game over (a continued
    /// run is paid only for what it added), in one change of the stored progress. Answers the gold
    /// paid now; gold the store refused is kept and paid with the next payout.
    int64_t PayRunGold(int64_t score);
    /// The run goes on: hides the game-over panel, the mission notice and the offer, whose countdown
    /// stops.
    void HidePanel();
    /// Shows the continue offer and starts its countdown, which runs on real time; a countdown of an
    /// earlier offer stops.
    void ShowAdPanel();
    /// Decline button: stops the offer, hides it and gives the ads a chance at an interstitial. Does
    /// nothing while a run is in play.
    void HideAdPanel();
    /// Stops every routine of the panel and empties the countdown fill.
    void StopTimer();
    /// Play Again button: starts a new run of the selected level.
    void PlayAgain();
    /// Shows the mission-complete notice.
    void ShowMissionCompletePanel();
    /// Sets the mission-complete message.
    void SetMissionCompleteText(const std::string& text);

private:
    engine::Routine Countdown();
    int64_t scorePaid = 0;  ///< score of this run already paid for
    int64_t unpaidGold = 0; ///< earned but refused by the store
};

} // namespace game
