#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace game {

class Mission;

/// The keeper of the mission chain and of its position. Lives across scene loads; the chain is scene
/// data (one Mission object per mission, in the order they are done).
class MissionsManager final : public engine::Component {
public:
    /// Rule id of the chest's full-stack mission, the one rule met during a run.
    static constexpr int32_t FullStacksMissionId = 6;

    /// The live missions manager, or null (cached; found again when it is gone).
    static MissionsManager* Instance();
    /// Replaces the cached manager.
    static void SetInstance(MissionsManager* manager);

    /// The chain, in the order the missions are done.
    std::vector<engine::Handle<Mission>> missions;
    /// Position of the mission to do now, 0 up to the number of missions (all done).
    int32_t CurrentMission = 0;

    /// What happened in this program run, for the autoplay summary.
    int64_t GoldPaidThisSession = 0;
    int32_t MissionsCompletedThisSession = 0;

    /// Marks the manager's object to survive scene loads and reads the chain position from "SavedData"
    /// (a new record is stored when there is none; a position outside the chain is brought into it).
    void OnStart() override;

    /// The mission to do now, or null once every mission is done.
    Mission* GetCurrentMission() const;
    /// The mission completed most recently, or null at position 0.
    Mission* PreviousMission() const;
    /// Rule id of the current mission; -1 once every mission is done.
    int32_t CurrentMissionID() const;
    /// True once every mission of the chain is done.
    bool AllDone() const { return CurrentMission >= MissionCount(); }
    int32_t MissionCount() const { return static_cast<int32_t>(missions.size()); }

    /// Moves the chain on by one mission and saves the position with the mission's reward owed in the
    /// saved record; the reward is paid at the run's end (or when the menu next opens). A store that
    /// refuses the write stops nothing: one line says so and the payout stores both later.
    void CompleteCurrentMission();
    /// At the end of a run and when the main menu opens: adds every owed reward to the saved gold, once
    /// (a continued run that ends again pays nothing more), and answers the gold paid for the message;
    /// none when there is nothing to announce, or when the store refused (the reward stays owed).
    std::optional<int64_t> PayCompletedMission();

    /// True when rule `id` holds for a run with this score, character name and score at which a bomb
    /// took the last life (-1 when none did). Ids without a rule never hold; id 6 is decided by the chest.
    static bool RuleHolds(int32_t id, int64_t score, const std::string& characterName,
                          int64_t firstLifeGoneAt);
    /// True for the ids whose rule is tested when the run ends (all with a rule but the chest's).
    static bool IsTestedAtRunEnd(int32_t id);
    /// `gold` + `reward`, held at the largest balance instead of overflowing; a negative reward adds nothing.
    static int64_t AddGold(int64_t gold, int64_t reward);
    /// The game-over message for a reward (plain digits).
    static std::string RewardMessage(int64_t reward);
    /// The main menu's shorter line for a reward it paid (grouped digits), which fits its overlay.
    static std::string MenuRewardMessage(int64_t reward);

private:
    /// The chain position to store: `reached`, or a further one already stored.
    int32_t Reached(int32_t stored, int32_t reached) const;

    std::optional<int64_t> unannouncedReward; // rewards of completions here not yet told to the player
    int32_t unsavedPosition = -1;             // a completion the store refused, stored with the payout
    int64_t unsavedReward = 0;                // its reward
};

} // namespace game
