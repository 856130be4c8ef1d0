#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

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
    float AdPanelTimer = 5.0f;                               ///< length of the offer, real seconds
    engine::Handle<engine::Image> timerFill;                 ///< fills from 0 to 1 as the offer runs out
    float timer = 0.0f;    ///< length of the running countdown, real seconds
    float timeLeft = 0.0f; ///< real seconds left on the running countdown (may end just below 0)

    /// Sets `Instance`.
    void OnCreated() override;

    /// Shows the run's score, marks a new high score (against the old one) and saves the score.
    void ShowPanel();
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
};

} // namespace game
