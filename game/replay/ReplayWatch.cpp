/*
 * Holds one pending playback request and one came-back flag for the whole process. The Watch calls
 * load or decode a replay, check its level and only then store the request; the session collects
 * it with Take. A failed call leaves an earlier request in place, a successful one replaces it.
 */
#include "game/replay/ReplayWatch.hpp"

#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/scenes/LevelDefinition.hpp"

#include <system_error>
#include <utility>

namespace game {

namespace {

std::optional<ReplayWatch::Request> asked;
bool cameBack = false;

bool Ask(ReplayData replay, ReplayWatch::Back back, std::string& error) {
    if (!ReplayWatch::Playable(replay, error)) {
        return false;
    }
    asked = ReplayWatch::Request{std::move(replay), false, back};
    return true;
}

} // namespace

bool ReplayWatch::Playable(const ReplayData& replay, std::string& error) {
    const auto levels = static_cast<int32_t>(Levels().size());
    const int32_t level = replay.header.level;
    // The range test must come first, as the level then serves as an index. Number and scene name
    // must both match, so a replay whose level now sits at another position is refused.
    if (level < 0 || level >= levels ||
        replay.header.levelScene != Levels()[static_cast<std::size_t>(level)].sceneName) {
        error = "the replay is of a level this game does not have";
        return false;
    }
    return true;
}

bool ReplayWatch::Watch(const std::filesystem::path& file, Back back, std::string& error) {
    if (ReplayDesk::Current() == ReplayDesk::Mode::Play) {
        error = "a replay is already playing";
        return false;
    }
    ReplayDesk::WaitSaved(); // the file may be the run that was kept a moment ago
    ReplayData replay;
    if (!ReplayFile::Load(file, replay, error)) {
        return false;
    }
    if (!Ask(std::move(replay), back, error)) {
        // Ask's message does not name the file, so the name is put in front here.
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool ReplayWatch::Watch(std::span<const uint8_t> bytes, Back back, std::string& error) {
    if (ReplayDesk::Current() == ReplayDesk::Mode::Play) {
        error = "a replay is already playing";
        return false;
    }
    ReplayData replay;
    if (!ReplayFile::Decode(bytes, replay, error)) {
        return false;
    }
    return Ask(std::move(replay), back, error);
}

bool ReplayWatch::WatchThisRun(Back back) {
    if (!ReplayDesk::Recording()) {
        return false;
    }
    // The run is still growing, so the request carries an empty replay and only the mark.
    asked = Request{ReplayData(), true, back};
    return true;
}

std::optional<ReplayWatch::Request> ReplayWatch::Take() {
    std::optional<Request> request = std::move(asked);
    // Moving from an optional leaves it engaged; without the reset Pending would stay true and a
    // second Take would return a hollow request.
    asked.reset();
    return request;
}

bool ReplayWatch::Pending() {
    return asked.has_value();
}

void ReplayWatch::Cancel() {
    asked.reset();
}

void ReplayWatch::CameBack() {
    cameBack = true;
}

bool ReplayWatch::TakeCameBack() {
    return std::exchange(cameBack, false);
}

std::filesystem::path ReplayWatch::BestRun(const std::string& levelScene) {
    const std::filesystem::path file = ReplayDesk::KeptFile("best", levelScene);
    if (file.empty()) {
        return {};
    }
    std::error_code failed;
    // A run kept in this session counts without a look at the disk; a failed lookup counts as no
    // file instead of throwing.
    if (ReplayDesk::KeptInSession(levelScene) || std::filesystem::is_regular_file(file, failed)) {
        return file;
    }
    return {};
}

} // namespace game
