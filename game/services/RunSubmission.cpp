#include "game/services/RunSubmission.hpp"

#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "sdk/gameservice/GamesClient.hpp"
#include "sdk/gameservice/ServerClient.hpp"

#include <string>
#include <vector>

namespace game {

namespace {
// What tells one recorded run from the one before: the desk keeps only the last.
struct Seen {
    size_t frames = 0;
    size_t events = 0;
    int64_t score = 0;
    uint64_t random = 0;
    bool any = false;
    bool operator==(const Seen&) const = default;
};

Seen seen;

Seen Look(const ReplayData& run) {
    uint64_t random = 14695981039346656037ull;
    for (const char c : run.header.randomState) {
        random = (random ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return {run.frameBits.size(), run.events.size(), run.finalScore, random, true};
}
} // namespace

void RunSubmission::NameLevels() {
    std::vector<std::string> names;
    for (const LevelDefinition& level : Levels()) {
        names.emplace_back(level.displayName);
    }
    sdk::gameservice::ServerClient::SetLevelNames(std::move(names));
}

void RunSubmission::AfterFrame() {
    const std::optional<ReplayData>& last = ReplayDesk::LastRecorded();
    if (!last || !sdk::gameservice::ServerClient::Running()) {
        return;
    }
    const Seen now = Look(*last);
    if (now == seen) {
        return;
    }
    seen = now;
    sdk::gameservice::GamesClient::SubmitRun(ReplayFile::Encode(*last), {});
}

void RunSubmission::Reset() {
    // The desk may still hold the run of an earlier session: only runs recorded from now on count.
    const std::optional<ReplayData>& last = ReplayDesk::LastRecorded();
    seen = last ? Look(*last) : Seen{};
}

} // namespace game
