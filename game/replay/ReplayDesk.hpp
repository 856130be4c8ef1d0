#pragma once
// Whether this session records its runs or plays one back, and the few places where the game
// tells it what reached the run: the level being built, the ad front's answers and the reward.
// Recording keeps the last run and the best run of each level in a folder; playback answers the
// ad front from the recording and never saves anything.

#include "engine/core/Scene.hpp"
#include "game/replay/ReplayData.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace game {

class ReplayDesk final {
public:
    /// Static service only.
    ReplayDesk() = delete;

    enum class Mode { Off, Record, Play };

    /// What a recording session writes into every run's header, and where it keeps them.
    struct RecordSettings {
        std::filesystem::path folder; ///< where last and best runs go; empty: kept in memory only
        uint64_t seed = 0;            ///< the session's seed
        std::string ads;              ///< the ad networks' settings
        std::string gameVersion;
    };

    /// How a playback went.
    struct Verdict {
        bool started = false;  ///< the run's level was built
        bool finished = false; ///< every frame was played
        bool diverged = false;
        uint32_t frame = 0;       ///< the first frame that went apart
        double gameSeconds = 0.0; ///< game seconds of the run at that frame
        std::string reason;       ///< what went apart
        int64_t score = 0;        ///< the score when playback stopped
    };

    /// Every run from now on is recorded.
    static void Record(RecordSettings settings);
    /// The next run is this recording played back.
    static void Play(ReplayData replay);
    /// Neither (the default).
    static void Stop();
    static Mode Current();

    /// Hook: a level scene was just built (its created hooks have not run yet). Starts the run's
    /// recording, or puts back the recorded run's start and its player.
    static void LevelBuilt(engine::Scene& scene, int32_t level, const std::string& sceneName);
    /// Hook: whether the level about to be built is a first start's run, which teaches; answers
    /// what the run goes with (the recorded answer in a playback).
    static bool FirstRun(bool live);
    /// Hook: the ad front answered whether a rewarded ad is ready; answers what the run goes on with
    /// (the recorded answer in a playback).
    static bool RewardedReady(bool live);
    /// Hook: the ad front is asked to show the rewarded ad. True when playback handled it (the
    /// recording says whether it was shown); the front then does nothing more.
    static bool PlaysRewarded();
    /// Hook: an ad network showed the rewarded ad.
    static void NoteRewardedShown();
    /// Hook: a rewarded ad paid its life.
    static void NoteRewardPaid();

    /// Waits until every run handed over so far is on the disk (they are written aside from the main
    /// thread, one after another). Any thread.
    static void WaitSaved();
    /// Recording: the file a level's kept run of `kind` ("last" or "best") is in; empty when runs are
    /// kept in memory only, or nothing is recorded.
    static std::filesystem::path KeptFile(const std::string& kind, const std::string& levelScene);
    /// Recording: true once this session handed a run of the level over to be kept (its files may
    /// still be being written).
    static bool KeptInSession(const std::string& levelScene);
    /// Recording: true while a run is being recorded.
    static bool Recording();
    /// Playback: builds what the watcher sees over the run into the run's level scene, once it is built.
    static void DressPlayback(std::function<void(engine::Scene&)> dressing);
    /// The run recorded last in this session, once it ended.
    static const std::optional<ReplayData>& LastRecorded();
    /// Playback: what the run has shown so far.
    static const Verdict& Playback();
    /// Playback: true once every frame was played or the run went apart.
    static bool PlaybackDone();
    /// Playback: the real seconds the next frame counts (1/60 before the recorded run begins).
    static double NextFrameSeconds();
    /// Playback: the recording being played.
    static const ReplayData& Playing();

    // For the recorder and the player.
    static void RunRecorded(ReplayData replay);
    static Verdict& PlaybackVerdict();
    static uint32_t& PlaybackFrame();
};

} // namespace game
