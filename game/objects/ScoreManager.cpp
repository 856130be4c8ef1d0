#include "game/objects/ScoreManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/character/CharacterController.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Prefs.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/GPGSIds.hpp"
#include "sdk/gameservice/GamesClient.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

namespace game {

namespace {

std::string HighScoreKey() {
    if (const GameManager* manager = GameManager::Instance()) {
        return manager->HighScoreString();
    }
    // The same key the game manager names; the score must not be lost just because it is missing.
    return GameManager::HIGHSCORE;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// Reads decimal text as a signed 64-bit number, allowing surrounding blanks and a leading '+'.
std::optional<int64_t> ParseScore(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

ScoreManager* ScoreManager::Instance() {
    return engine::Singleton<ScoreManager>::Get();
}

void ScoreManager::SetInstance(ScoreManager* manager) {
    engine::Singleton<ScoreManager>::Set(manager);
}

void ScoreManager::OnCreated() {
    SetInstance(this);
    ReadLeaderboardHighScore();
}

void ScoreManager::ReadLeaderboardHighScore() {
    using namespace sdk::gameservice;
    if (!GamesClient::IsAuthenticated()) {
        return;
    }
    // The answer may come after the level is gone; it only writes the preferences store then.
    GamesClient::LoadScores(GPGSIds::leaderboard_endless, LeaderboardStart::PlayerCentered, 1,
                            LeaderboardCollection::Public, LeaderboardTimeSpan::AllTime,
                            [self = engine::Handle<ScoreManager>(this)](const LeaderboardScoreData& data) {
                                if (!data.valid || !data.playerScore) {
                                    return; // no score of the player's: the stored one stays
                                }
                                TakeLeaderboardScore(data.playerScore->value, self.Get());
                            });
}

void ScoreManager::SetScore(int64_t value) {
    if (value < MaxScore) {
        score = value;
        if (engine::Label* label = ScoreText.Get()) {
            label->text = engine::Locale::FormatN0(value);
        }
        return;
    }
    score = MaxScore;
    if (engine::Label* label = ScoreText.Get()) {
        label->text = engine::Locale::FormatN0(MaxScore);
    }
}

void ScoreManager::SetSpeed(const std::string& speedText) {
    if (engine::Label* label = SpeedText.Get()) {
        label->text = engine::Fill(engine::Tr("Speed : {0}X"), {speedText});
    }
    StartRoutine(SpeedTextAnimation());
}

engine::Routine ScoreManager::SpeedTextAnimation() {
    float height = 2.0f;
    SetSpeedTextHeight(height);
    while (height > 1.0f) {
        SetSpeedTextHeight(height);
        height -= 0.4f;
        // Game time, so the label stays stretched while the game is frozen.
        co_await engine::WaitSeconds(0.1);
    }
    SetSpeedTextHeight(1.0f);
}

void ScoreManager::SetSpeedTextHeight(float height) {
    if (engine::Label* label = SpeedText.Get()) {
        label->GetTransform().SetLocalScale({1.0f, height, 1.0f});
    }
}

void ScoreManager::SetTotalHearts(int32_t total) {
    const auto count = static_cast<int64_t>(Hearts.size());
    if (total >= 0 && total < count) {
        for (int64_t i = 0; i < count; ++i) {
            if (engine::GameObject* heart = Hearts[static_cast<size_t>(i)].Get()) {
                heart->SetActive(i <= total);
            }
        }
    } else if (total == -1 && count > 0) {
        // The last life is gone: only the first heart is still on.
        if (engine::GameObject* heart = Hearts.front().Get()) {
            heart->SetActive(false);
        }
    }
}

void ScoreManager::SetWeight() {
    const CharacterController* character = CharacterController::Instance();
    if (character == nullptr) {
        return;
    }
    const int32_t carried = character->GetTotalObjects();
    const int32_t capacity = character->GetLiftCapacity();
    if (engine::Image* mask = WeightMask.Get()) {
        // A character without capacity counts as fully loaded rather than dividing by zero.
        const float fill =
            capacity > 0 ? 1.0f - static_cast<float>(carried) / static_cast<float>(capacity) : 0.0f;
        mask->fillAmount = std::clamp(fill, 0.0f, 1.0f);
    }
    if (engine::Label* label = WeightText.Get()) {
        label->text = std::to_string(carried) + "/" + std::to_string(capacity);
    }
}

namespace {

/// What the high-score key holds: nothing, a usable number, or damaged text.
struct StoredHighScore {
    bool present = false;
    std::optional<int64_t> value;
    std::string text;
};

StoredHighScore ReadHighScoreKey() {
    const engine::Preferences& prefs = Prefs();
    const std::string key = HighScoreKey();
    StoredHighScore stored;
    if (!prefs.HasKey(key)) {
        return stored;
    }
    stored.present = true;
    stored.text = prefs.GetString(key);
    if (stored.text.empty()) {
        // An integer under the key reads as empty text; it is still a usable score.
        const int32_t asZero = prefs.GetInt(key, 0);
        if (asZero == prefs.GetInt(key, 1)) {
            stored.value = asZero;
            return stored;
        }
        // Empty text holds nothing worth keeping: it reads as no high score at all.
        stored.present = false;
        return stored;
    }
    stored.value = ParseScore(stored.text);
    return stored;
}

// Stores `candidate` as the high score when it beats the stored one, read and written as one change
// so that a better score another instance stores meanwhile is never replaced by a lower one. Damaged
// stored text gives way only once keepDamaged has kept a copy. Answers whether the change went
// through; a store that refuses it costs one line, and the game goes on.
bool RaiseHighScore(int64_t candidate, const std::function<bool(const std::string&)>& keepDamaged) {
    engine::Preferences& prefs = Prefs();
    try {
        // Most runs end below the best: a read settles it without taking the write lock.
        const StoredHighScore before = ReadHighScoreKey();
        if (before.present && before.value && *before.value >= candidate) {
            return true;
        }
        prefs.Transaction([&] {
            const StoredHighScore stored = ReadHighScoreKey();
            const bool replace =
                !stored.present || (stored.value ? *stored.value < candidate : keepDamaged(stored.text));
            if (replace) {
                prefs.SetString(HighScoreKey(), std::to_string(candidate));
            }
        });
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the game goes on without saving \"%s\"\n", e.what(),
                     HighScoreKey().c_str());
        return false;
    }
}

} // namespace

std::optional<int64_t> ScoreManager::ReadStoredHighScore() {
    return ReadHighScoreKey().value;
}

bool ScoreManager::KeepDamagedHighScore(const std::string& text, bool remember) {
    // Read again by the panel, the save and the leaderboard: kept and reported once.
    if (damagedHighScoreKept == text) {
        return true;
    }
    try {
        DataSaver::KeepUnreadable(HighScoreKey(), text, "not a number");
        if (remember) {
            damagedHighScoreKept = text;
        }
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: the damaged high score could not be kept (%s); left as it is\n",
                     e.what());
    }
    return false;
}

int64_t ScoreManager::GetHighScore() {
    const StoredHighScore stored = ReadHighScoreKey();
    if (stored.present && !stored.value) {
        (void)KeepDamagedHighScore(stored.text);
    }
    return stored.value.value_or(0);
}

void ScoreManager::SaveScore() {
    // Missing text makes way for the run's score, damaged text once a copy of it is kept; a good value
    // only ever rises. Game over goes on (achievements, panel) even when the store refuses the write.
    std::optional<std::string> kept;
    const bool saved = RaiseHighScore(score, [&](const std::string& text) {
        // Remembered only once the change is stored: a copy made in a change that was undone is gone.
        if (!KeepDamagedHighScore(text, false)) {
            return false;
        }
        kept = text;
        return true;
    });
    if (saved && kept) {
        damagedHighScoreKept = kept;
    }
    AchievementsManager* achievements = AchievementsManager::Instance();
    if (achievements == nullptr) {
        return;
    }
    achievements->UpLoadScore();
    for (const std::string_view id : ScoreAchievements(score)) {
        achievements->GrantAchievement(std::string(id));
    }
}

void ScoreManager::TakeLeaderboardScore(int64_t remote, ScoreManager* keeper) {
    std::optional<std::string> kept;
    const bool saved = RaiseHighScore(remote, [&](const std::string& text) {
        if (keeper != nullptr) {
            if (!keeper->KeepDamagedHighScore(text, false)) {
                return false;
            }
            kept = text;
            return true;
        }
        try {
            DataSaver::KeepUnreadable(HighScoreKey(), text, "not a number");
            return true;
        } catch (const std::exception&) {
            return false; // left as it is
        }
    });
    if (saved && kept && keeper != nullptr) {
        keeper->damagedHighScoreKept = kept;
    }
}

std::vector<std::string_view> ScoreManager::ScoreAchievements(int64_t runScore) {
    std::vector<std::string_view> granted;
    if (runScore == 0) {
        granted.emplace_back(GPGSIds::achievement_zero_hero);
    }
    // Tiers in rising order; the first one not reached ends the list. The top tier gets the hall
    // of fame, the one unused achievement that fits a ten-million score.
    struct Tier {
        int64_t atLeast;
        const char* id;
    };
    static constexpr Tier tiers[] = {
        {1'000, GPGSIds::achievement_this_is_too_easy},  {10'000, GPGSIds::achievement_box_collector_pro},
        {50'000, GPGSIds::achievement_box_catch_king},   {100'000, GPGSIds::achievement_100000_club},
        {10'000'000, GPGSIds::achievement_hall_of_fame},
    };
    for (const Tier& tier : tiers) {
        if (runScore < tier.atLeast) {
            break;
        }
        granted.emplace_back(tier.id);
    }
    return granted;
}

} // namespace game
