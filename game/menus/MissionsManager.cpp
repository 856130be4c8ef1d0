#include "game/menus/MissionsManager.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/menus/Mission.hpp"

#include <cstdio>
#include <limits>

namespace game {

MissionsManager* MissionsManager::Instance() {
    return engine::Singleton<MissionsManager>::Get();
}

void MissionsManager::SetInstance(MissionsManager* manager) {
    engine::Singleton<MissionsManager>::Set(manager);
}

void MissionsManager::OnStart() {
    KeepAcrossLoads();
    const std::optional<SavedData> stored = DataSaver::LoadClass<SavedData>(DataSaver::SAVEDDATA);
    if (!stored) {
        DataSaver::SaveProgress(SavedData{});
        CurrentMission = 0;
        return;
    }
    const int32_t position = stored->CurrentMission;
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

void MissionsManager::CompleteCurrentMission() {
    if (AllDone()) {
        return;
    }
    unpaidPosition = CurrentMission;
    CurrentMission = CurrentMission + 1 > MissionCount() ? MissionCount() : CurrentMission + 1;
    ++MissionsCompletedThisSession;
    SavedData data = DataSaver::LoadProgress();
    data.CurrentMission = CurrentMission;
    DataSaver::SaveProgress(data);
}

std::optional<int64_t> MissionsManager::PayCompletedMission() {
    if (unpaidPosition < 0 || unpaidPosition >= MissionCount()) {
        return std::nullopt;
    }
    const Mission* done = missions[static_cast<size_t>(unpaidPosition)].Get();
    unpaidPosition = -1;
    if (done == nullptr) {
        return std::nullopt;
    }
    const int64_t reward = done->Reward() > 0 ? done->Reward() : 0;
    SavedData data = DataSaver::LoadProgress();
    data.Gold = AddGold(data.Gold, reward);
    DataSaver::SaveProgress(data);
    GoldPaidThisSession = AddGold(GoldPaidThisSession, reward);
    return reward;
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
    return "Congratulations you have earned " + std::to_string(reward) + " gold on completing mission";
}

} // namespace game
