#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

/// The run's score and the level's status display: score, speed, hearts and load. Keeps the high
/// score in the preferences store and hands each game over's score to the achievements. One per
/// level scene; it owns none of the labels, images or hearts it is wired to.
class ScoreManager final : public engine::Component {
public:
    /// Highest score a run can reach; every later addition starts from it.
    static constexpr int64_t MaxScore = 999'999'999;

    /// The live score manager, or null (cached; found again after a scene load).
    static ScoreManager* Instance();
    /// Replaces the cached score manager.
    static void SetInstance(ScoreManager* manager);

    /// Heart icons, index 0 first, one per life (three in every level).
    std::vector<engine::Handle<engine::GameObject>> Hearts;
    /// Shows the score.
    engine::Handle<engine::Label> ScoreText;
    /// Shows "Speed : <n>X"; stretched briefly at every speed step.
    engine::Handle<engine::Label> SpeedText;
    /// Load indicator: full (1) with nothing carried, empty (0) with a full stack.
    engine::Handle<engine::Image> WeightMask;
    /// Load as carried/capacity, e.g. "3/10".
    engine::Handle<engine::Label> WeightText;

    /// Becomes the cached instance; reads the player's leaderboard entry when the service allows.
    void OnCreated() override;

    /// The run's score, 0 to MaxScore.
    int64_t Score() const { return score; }
    /// Stores and shows `value`, capped at MaxScore.
    void SetScore(int64_t value);
    /// Shows the fall speed text (general number format) and plays the stretch animation (game time).
    void SetSpeed(const std::string& speedText);
    /// Shows hearts 0..total (callers pass lives - 1); -1 hides heart 0; other values change nothing.
    void SetTotalHearts(int32_t total);
    /// Shows the character's load; nothing without a character.
    void SetWeight();
    /// The stored high score; 0 when none is stored or the stored text is damaged (which is then kept
    /// under a backup key, with one warning for the run).
    int64_t GetHighScore();
    /// Game over: raises the stored high score, uploads it and grants the score achievements. Damaged
    /// stored text is replaced only once a copy of it is kept.
    void SaveScore();

    /// The stored high score; nullopt when none is stored or the stored text is not a signed 64-bit
    /// decimal number. Quiet: the score display deals with damaged text.
    static std::optional<int64_t> ReadStoredHighScore();
    /// The player's own leaderboard score as it arrives: stored as the high score when it is higher than
    /// the stored one (a best made offline and not yet uploaded is kept). Damaged stored text gives way
    /// once a copy of it is kept (by `keeper` when one is live).
    static void TakeLeaderboardScore(int64_t remote, ScoreManager* keeper);
    /// Achievement identifiers that a run ending with `runScore` earns, in the order they are granted.
    static std::vector<std::string_view> ScoreAchievements(int64_t runScore);

private:
    engine::Routine SpeedTextAnimation();
    /// Keeps damaged high-score text under a backup key, once per run (remembered at once unless
    /// `remember` is false, for a copy made inside a change that may yet be undone); false if it could not
    /// be kept.
    bool KeepDamagedHighScore(const std::string& text, bool remember = true);
    void SetSpeedTextHeight(float height);
    void ReadLeaderboardHighScore();

    int64_t score = 0;
    std::optional<std::string> damagedHighScoreKept; // the damaged text already kept in this run
};

} // namespace game
