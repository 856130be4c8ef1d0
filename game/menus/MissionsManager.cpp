#include "game/menus/MissionsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/menus/Mission.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace game {

MissionsManager* MissionsManager::Instance() {
    return engine::Singleton<MissionsManager>::Get();
}

void MissionsManager::SetInstance(MissionsManager* manager) {
    engine::Singleton<MissionsManager>::Set(manager);
}

void MissionsManager::OnStart() {
    KeepAcrossLoads();
    DataSaver::EnsureProgress();
    int32_t position = 0;
    try {
        position = DataSaver::LoadProgress().CurrentMission;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cratefall: %s; the missions start at the first\n", e.what());
    }
    if (position < 0 || position > MissionCount()) {
        // A damaged record, or one from a longer chain: start again / count every mission done. The record
        // itself (and its gold) is left as it is until the next completion writes the position.
        CurrentMission = position < 0 ? 0 : MissionCount();
        std::fprintf(stderr, "cratefall: stored mission %d is not in the chain of %d missions; using %d\n",
                     static_cast<int>(position), static_cast<int>(MissionCount()),
                     static_cast<int>(CurrentMission));
        return;
    }
    CurrentMission = position;
}

Mission* MissionsManager::GetCurrentMission() const {
    if (CurrentMission < 0 || CurrentMission >= MissionCount()) {
        return nullptr;
    }
    return missions[static_cast<size_t>(CurrentMission)].Get();
}

Mission* MissionsManager::PreviousMission() const {
    if (CurrentMission <= 0 || CurrentMission > MissionCount()) {
        return nullptr;
    }
    return missions[static_cast<size_t>(CurrentMission - 1)].Get();
}

int32_t MissionsManager::CurrentMissionID() const {
    const Mission* current = GetCurrentMission();
    return current != nullptr ? current->MissionID() : -1;
}

int32_t MissionsManager::Reached(int32_t stored, int32_t reached) const {
    // Another instance on the same data may have moved the chain further; it never moves back.
    const bool inChain = stored >= 0 && stored <= MissionCount();
    return inChain && stored > reached ? stored : reached;
}

void MissionsManager::CompleteCurrentMission() {
    if (AllDone()) {
        return;
    }
    const Mission* done = missions[static_cast<size_t>(CurrentMission)].Get();
    const int64_t reward = done != nullptr && done->Reward() > 0 ? done->Reward() : 0;
    ++CurrentMission;
    ++MissionsCompletedThisSession;
    unannouncedReward = AddGold(unannouncedReward.value_or(0), reward);
    // The reward is owed in the record from now on, so leaving the run or closing the game before it
    // ends cannot lose it.
    const int32_t reached = CurrentMission;
    const bool saved = DataSaver::UpdateProgress(
        "the completed mission and its " + std::to_string(reward) + " gold", [&](SavedData& data) {
            data.CurrentMission = Reached(data.CurrentMission, reached);
            if (reward > 0) {
                data.OwedGold = AddGold(std::max<int64_t>(data.OwedGold.value_or(0), 0), reward);
            }
            return true;
        });
    if (!saved) {
        // Kept here and stored with the payout, when the store may take it again.
        unsavedPosition = reached;
        unsavedReward = AddGold(unsavedReward, reward);
    }
}

std::optional<int64_t> MissionsManager::PayCompletedMission() {
    int64_t paid = 0;
    const auto pay = [&](SavedData& data) {
        const int64_t owed = std::max<int64_t>(data.OwedGold.value_or(0), 0);
        paid = AddGold(owed, unsavedReward);
        if (!data.OwedGold && unsavedPosition < 0 && paid == 0) {
            return false;
        }
        if (unsavedPosition >= 0) {
            data.CurrentMission = Reached(data.CurrentMission, unsavedPosition);
        }
        data.Gold = AddGold(data.Gold, paid);
        data.OwedGold.reset();
        return true;
    };
    // The menu asks at every opening; with nothing owed a read answers without taking the write lock.
    bool owing = unsavedPosition >= 0 || unsavedReward > 0;
    if (!owing) {
        try {
            owing = DataSaver::LoadProgress().OwedGold.has_value();
        } catch (const std::exception&) {
            owing = true; // the change below reports it
        }
    }
    if (owing && !DataSaver::UpdateProgress("the gold of a completed mission", pay)) {
        return std::nullopt; // still owed: the next game over or the menu pays it
    }
    unsavedPosition = -1;
    unsavedReward = 0;
    GoldPaidThisSession = AddGold(GoldPaidThisSession, paid);
    const std::optional<int64_t> told = unannouncedReward;
    unannouncedReward.reset();
    // A mission of no reward is still announced; one whose gold another instance paid out is not.
    if (paid > 0 || told == 0) {
        return paid;
    }
    return std::nullopt;
}

bool MissionsManager::IsTestedAtRunEnd(int32_t id) {
    return (id >= 0 && id <= 12) && id != 3 && id != FullStacksMissionId;
}

bool MissionsManager::RuleHolds(int32_t id, int64_t score, const std::string& name, int64_t firstLifeGoneAt) {
    const auto named = [&name](const char* word) { return name.find(word) != std::string::npos; };
    switch (id) {
    case 0:
        return score >= 1000;
    case 1:
        return score >= 5000;
    case 2:
        return score >= 10000 && named("Sleepy");
    case 4:
        return firstLifeGoneAt >= 5000;
    case 5:
        return score >= 20000 && named("Penguin");
    case 7:
        return score == 0;
    case 8:
        return firstLifeGoneAt >= 15000;
    case 9:
        return named("Robot");
    case 10:
        return score >= 100000;
    case 11:
        return named("Rocket");
    case 12:
        return score >= 500000;
    default:
        return false;
    }
}

int64_t MissionsManager::AddGold(int64_t gold, int64_t reward) {
    if (reward <= 0) {
        return gold;
    }
    if (gold > std::numeric_limits<int64_t>::max() - reward) {
        return std::numeric_limits<int64_t>::max();
    }
    return gold + reward;
}

std::string MissionsManager::RewardMessage(int64_t reward) {
    return engine::Fill(engine::Tr("Congratulations you have earned {0} gold on completing mission"),
                        {std::to_string(reward)});
}

std::string MissionsManager::MenuRewardMessage(int64_t reward) {
    return engine::Fill(engine::Tr("you have earned {0} gold"), {engine::Locale::FormatN0(reward)});
}

} // namespace game
