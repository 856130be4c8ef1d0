#include "game/replay/ReplayDesk.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Math.hpp"
#include "engine/core/Threads.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Random.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/ReplayPlayer.hpp"
#include "game/replay/ReplayRecorder.hpp"

#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <set>

namespace game {

namespace {

// The session's one replay desk: what it does and the run it records or plays.
struct Desk {
    ReplayDesk::Mode mode = ReplayDesk::Mode::Off;
    ReplayDesk::RecordSettings record;
    ReplayData playing;
    bool playbackBuilt = false; // the recorded run's level was built (once per playback)
    bool firstRun = false;      // recording: what the level being built was told
    ReplayDesk::Verdict verdict;
    uint32_t nextFrame = 0; // playback: the run's frame the next engine frame is
    std::optional<ReplayData> last;
    engine::Handle<ReplayRecorder> recorder;
    engine::Handle<ReplayPlayer> player;
    std::function<void(engine::Scene&)> dressing; // playback: what the watcher sees over the run
    std::set<std::string> kept;                   // level scenes whose runs this session handed over
};

Desk theDesk;

Desk& TheDesk() {
    return theDesk;
}

ReplayRecorder* Recorder() {
    return TheDesk().mode == ReplayDesk::Mode::Record ? TheDesk().recorder.Get() : nullptr;
}

// Keeps the run as the level's last, and as its best when it scored more than the best kept.
void Keep(const ReplayData& run, const std::filesystem::path& folder) {
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed) {
        std::fprintf(stderr, "cratefall: cannot keep the replay in %s: %s\n", folder.string().c_str(),
                     failed.message().c_str());
        return;
    }
    const std::string level = run.header.levelScene.empty() ? "level" : run.header.levelScene;
    std::string error;
    if (!ReplayFile::Save(folder / ("last-" + level + ".cfreplay"), run, error)) {
        std::fprintf(stderr, "cratefall: %s\n", error.c_str());
    }
    const std::filesystem::path bestFile = folder / ("best-" + level + ".cfreplay");
    ReplayData best;
    std::string unreadable;
    if (!ReplayFile::Load(bestFile, best, unreadable) || run.finalScore > best.finalScore) {
        if (!ReplayFile::Save(bestFile, run, error)) {
            std::fprintf(stderr, "cratefall: %s\n", error.c_str());
        }
    }
}

// The runs being kept, one after another: a save waits for the one before, so that two runs of a level
// never race for its files. Shared so that any thread may wait for the newest.
std::mutex savesLock;
std::shared_future<void> lastSave;

// Hands the run to a worker: the fsyncs of a slow disk must not hold the frame that swaps the scene.
void KeepAside(ReplayData run, std::filesystem::path folder) {
    const std::lock_guard<std::mutex> lock(savesLock);
    std::shared_future<void> before = lastSave;
    lastSave = engine::Threads::RunAside([before, run = std::move(run), folder = std::move(folder)] {
                   if (before.valid()) {
                       before.wait();
                   }
                   Keep(run, folder);
               }).share();
}

} // namespace

void ReplayDesk::WaitSaved() {
    std::shared_future<void> newest;
    {
        const std::lock_guard<std::mutex> lock(savesLock);
        newest = lastSave;
    }
    if (newest.valid()) {
        newest.wait();
    }
}

void ReplayDesk::Record(RecordSettings settings) {
    Stop();
    TheDesk().mode = Mode::Record;
    TheDesk().record = std::move(settings);
}

void ReplayDesk::Play(ReplayData replay) {
    Stop();
    TheDesk().mode = Mode::Play;
    TheDesk().playing = std::move(replay);
}

void ReplayDesk::Stop() {
    TheDesk() = Desk();
    if (engine::Engine::HasCurrent()) {
        engine::Engine::Current().GetInput().onControl = nullptr;
    }
}

ReplayDesk::Mode ReplayDesk::Current() {
    return TheDesk().mode;
}

void ReplayDesk::LevelBuilt(engine::Scene& scene, int32_t level, const std::string& sceneName) {
    Desk& desk = TheDesk();
    engine::Engine& engine = engine::Engine::Current();
    if (desk.mode == Mode::Record) {
        ReplayHeader header;
        header.gameVersion = desk.record.gameVersion;
        header.level = level;
        header.levelScene = sceneName;
        header.firstRun = desk.firstRun;
        header.seed = desk.record.seed;
        header.randomState = engine::Random::State();
        const engine::EngineClocks clocks = engine.Clocks();
        header.gameTime = clocks.gameTime;
        header.realTime = clocks.realTime;
        header.fixedAccumulator = clocks.fixedAccumulator;
        header.ads = desk.record.ads;
        auto& recorder = scene.CreateObject("ReplayRecorder").AddComponent<ReplayRecorder>();
        recorder.Begin(std::move(header));
        desk.recorder = &recorder;
        engine.GetInput().onControl = [](engine::GameObject& control, engine::ControlAction action) {
            if (ReplayRecorder* r = Recorder()) {
                r->NoteControl(control, action);
            }
        };
        return;
    }
    if (desk.mode == Mode::Play && !desk.playbackBuilt) {
        desk.playbackBuilt = true;
        desk.verdict.started = true;
        const ReplayHeader& header = desk.playing.header;
        if (header.levelScene != sceneName) {
            desk.verdict.diverged = true;
            desk.verdict.reason =
                "the level built is " + sceneName + ", not the recorded " + header.levelScene;
            return;
        }
        if (!engine::Random::Restore(header.randomState)) {
            desk.verdict.diverged = true;
            desk.verdict.reason = "the recorded random state cannot be put back";
            return;
        }
        engine.RestoreClocks({header.gameTime, header.realTime, header.fixedAccumulator});
        // The same name as the recorder's, at the same place, so the level's objects stand in the
        // same order in both runs.
        desk.player = &scene.CreateObject("ReplayRecorder").AddComponent<ReplayPlayer>();
        if (desk.dressing) {
            desk.dressing(scene); // after the run's own objects, so that it draws over them
        }
    }
}

bool ReplayDesk::FirstRun(bool live) {
    Desk& desk = TheDesk();
    if (desk.mode == Mode::Play && !desk.playbackBuilt) {
        return desk.playing.header.firstRun;
    }
    desk.firstRun = live;
    return live;
}

bool ReplayDesk::RewardedReady(bool live) {
    Desk& desk = TheDesk();
    if (ReplayRecorder* r = Recorder()) {
        r->Note(ReplayEventKind::RewardedReady, live ? 1 : 0);
        return live;
    }
    if (desk.mode == Mode::Play) {
        ReplayPlayer* player = desk.player.Get();
        uint32_t answer = 0;
        if (player != nullptr && player->TakeAnswer(ReplayEventKind::RewardedReady, answer)) {
            return answer != 0;
        }
        if (player != nullptr) {
            player->Diverge("the game asked for a rewarded ad where the recording did not");
        }
        return false;
    }
    return live;
}

bool ReplayDesk::PlaysRewarded() {
    Desk& desk = TheDesk();
    if (desk.mode != Mode::Play) {
        return false;
    }
    if (ReplayPlayer* player = desk.player.Get()) {
        uint32_t unused = 0;
        if (player->TakeAnswer(ReplayEventKind::RewardedShown, unused)) {
            player->ShowRewarded();
        }
    }
    return true; // in a playback no ad network shows anything
}

void ReplayDesk::NoteRewardedShown() {
    if (ReplayRecorder* r = Recorder()) {
        r->Note(ReplayEventKind::RewardedShown, 0);
    }
}

void ReplayDesk::NoteRewardPaid() {
    if (ReplayRecorder* r = Recorder()) {
        r->Note(ReplayEventKind::RewardPaid, 0);
    }
}

void ReplayDesk::RunRecorded(ReplayData replay) {
    Desk& desk = TheDesk();
    if (desk.mode != Mode::Record) {
        return;
    }
    if (!desk.record.folder.empty()) {
        desk.kept.insert(replay.header.levelScene);
        KeepAside(replay, desk.record.folder);
    }
    desk.last = std::move(replay);
}

std::filesystem::path ReplayDesk::KeptFile(const std::string& kind, const std::string& levelScene) {
    const Desk& desk = TheDesk();
    if (desk.mode != Mode::Record || desk.record.folder.empty()) {
        return {};
    }
    return desk.record.folder / (kind + "-" + (levelScene.empty() ? "level" : levelScene) + ".cfreplay");
}

bool ReplayDesk::KeptInSession(const std::string& levelScene) {
    return TheDesk().kept.contains(levelScene);
}

void ReplayDesk::DressPlayback(std::function<void(engine::Scene&)> dressing) {
    TheDesk().dressing = std::move(dressing);
}

bool ReplayDesk::Recording() {
    return TheDesk().mode == Mode::Record && TheDesk().recorder.Get() != nullptr;
}

const std::optional<ReplayData>& ReplayDesk::LastRecorded() {
    return TheDesk().last;
}

const ReplayDesk::Verdict& ReplayDesk::Playback() {
    return TheDesk().verdict;
}

ReplayDesk::Verdict& ReplayDesk::PlaybackVerdict() {
    return TheDesk().verdict;
}

uint32_t& ReplayDesk::PlaybackFrame() {
    return TheDesk().nextFrame;
}

bool ReplayDesk::PlaybackDone() {
    const Verdict& v = TheDesk().verdict;
    return v.diverged || v.finished;
}

double ReplayDesk::NextFrameSeconds() {
    const Desk& desk = TheDesk();
    if (desk.mode != Mode::Play || !desk.player || desk.nextFrame >= desk.playing.frameBits.size()) {
        return 1.0 / 60.0;
    }
    return static_cast<double>(engine::BitCast<float>(desk.playing.frameBits[desk.nextFrame]));
}

const ReplayData& ReplayDesk::Playing() {
    return TheDesk().playing;
}

} // namespace game
