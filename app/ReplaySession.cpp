#include "app/ReplaySession.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/Engine.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/scenes/GameScenes.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <bit>
#include <chrono>
#include <cstdio>
#include <string>

namespace app {

namespace {

// Frames the menu may take before the recorded run must have begun.
constexpr unsigned long long StartFrames = 600;

} // namespace

std::string ReplaySummary(const game::ReplayData& replay, const game::ReplayDesk::Verdict& verdict) {
    const game::ReplayHeader& h = replay.header;
    double seconds = 0.0;
    for (const uint32_t bits : replay.frameBits) {
        seconds += static_cast<double>(std::bit_cast<float>(bits));
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "replay: level %s, character %s, %zu frames, %.0f s, score %s: ", h.levelScene.c_str(),
                  h.characterName.empty() ? "?" : h.characterName.c_str(), replay.frameBits.size(), seconds,
                  engine::Locale::FormatN0(verdict.score).c_str());
    std::string text = line;
    if (verdict.finished && !verdict.diverged) {
        return text + "verified";
    }
    std::snprintf(line, sizeof line, "diverged at frame %u (game time %.2f s): %s", verdict.frame,
                  verdict.gameSeconds,
                  verdict.reason.empty() ? "the run never began" : verdict.reason.c_str());
    return text + line;
}

game::ReplayDesk::Verdict PlayReplay(const game::ReplayData& replay, const std::string& locale) {
    engine::Locale::SetCurrent(locale);
    engine::Random::Seed(replay.header.seed); // the run itself starts from its recorded state
    // No ad network ever fills in a playback: the recording answers for them.
    sdk::adkit::AdSettings ads;
    ads.seed = replay.header.seed;
    sdk::adkit::AdSettings::Current() = ads;
    sdk::adkit::Chance::Reseed(ads.seed);
    sdk::gameservice::Registration games;
    try {
        games = sdk::gameservice::Registration::Load("sdk/games_registration.xml");
    } catch (const std::exception&) {
        // The games service then knows no achievements; the run does not need it.
    }
    sdk::gameservice::GamesService::Start(sdk::gameservice::ServiceStore::OpenInMemory(), std::move(games),
                                          sdk::gameservice::ServiceSettings());
    engine::Clock::StopAt(std::chrono::system_clock::time_point{});

    engine::EngineDef def; // headless, with an in-memory store: nothing of the player's is touched
    engine::Engine engine(std::move(def));
    engine.Prefs().SetInt(game::CharacterSpawner::CurrentCharacterString, replay.header.character);
    game::ReplayDesk::Play(replay);
    game::RegisterScenes(engine.Scenes());
    game::SessionSettings settings;
    settings.level = replay.header.level;
    game::OpenStartupScene(engine.Scenes(), settings);

    bool pressed = false;
    unsigned long long frames = 0;
    const unsigned long long limit = replay.frameBits.size() + StartFrames;
    while (!game::ReplayDesk::PlaybackDone() && frames < limit) {
        const double seconds = game::ReplayDesk::NextFrameSeconds();
        engine.StepFrame(seconds);
        ++frames;
        engine::Clock::Advance(seconds);
        sdk::adkit::AdWorker::WaitIdle();
        sdk::gameservice::GamesService::WaitIdle();
        if (!pressed && game::MainMenu::Instance() != nullptr) {
            if (game::GameManager* gm = game::GameManager::Instance()) {
                pressed = true;
                gm->currentLevel = replay.header.level;
                gm->PlayGame();
            }
        }
    }
    const game::ReplayDesk::Verdict verdict = game::ReplayDesk::Playback();
    sdk::adkit::AdWorker::Shutdown();
    sdk::gameservice::GamesService::WaitIdle();
    sdk::gameservice::GamesService::Stop();
    game::ReplayDesk::Stop();
    return verdict;
}

int RunReplay(const Options& options) {
    game::ReplayData replay;
    std::string error;
    if (!game::ReplayFile::Load(options.replay, replay, error)) {
        std::fprintf(stderr, "cratefall: %s\n", error.c_str());
        return 2;
    }
    if (!options.headless) {
        std::fprintf(stderr, "cratefall: --replay plays back with --headless only in this version\n");
        return 2;
    }
    const game::ReplayDesk::Verdict verdict = PlayReplay(replay, options.locale);
    std::printf("%s\n", ReplaySummary(replay, verdict).c_str());
    return verdict.finished && !verdict.diverged ? 0 : 1;
}

} // namespace app
