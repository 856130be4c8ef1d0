#include "game/replay/ReplayPlayback.hpp"

#include "engine/core/Clock.hpp"
#include "engine/input/Input.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Random.hpp"
#include "engine/store/Preferences.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MainMenu.hpp"
#include "game/scenes/GameScenes.hpp"
#include "sdk/adkit/AdSettings.hpp"
#include "sdk/adkit/AdWorker.hpp"
#include "sdk/adkit/Chance.hpp"
#include "sdk/gameservice/GamesService.hpp"
#include "sdk/gameservice/Registration.hpp"
#include "sdk/gameservice/ServiceStore.hpp"

#include <chrono>
#include <exception>

namespace game {

namespace {

// Frames the menu may take before the recorded run must have begun.
constexpr unsigned long long StartFrames = 600;

} // namespace

ReplayPlayback::ReplayPlayback(const ReplayData& replay, const std::string& locale, engine::EngineDef def)
    : replay(replay), limit(replay.frameBits.size() + StartFrames) {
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

    engine = std::make_unique<engine::Engine>(std::move(def));
    engine->GetInput().replayOnly = true; // a watcher's clicks and keys must not change the run
    engine->Prefs().SetInt(CharacterSpawner::CurrentCharacterString, replay.header.character);
    if (!replay.header.firstRun) {
        // The store is fresh, so it would take every run for a first start's and show its teaching
        // hint; the run itself follows the header either way.
        engine->Prefs().SetInt(GameManager::FIRSTTIME, 1);
    }
    // The recorded character was the player's to play (a bought one, say); the playback's fresh store
    // owns it too, or the menu would put the free one in its place.
    if (replay.header.character > 1) { // the first two are everyone's
        SavedData owned;
        SavedCharacter bought;
        bought.id = replay.header.character;
        owned.Characters.push_back(bought);
        engine->Prefs().SetString(DataSaver::SAVEDDATA, engine::WriteRecord(owned));
    }
    ReplayDesk::Play(replay);
    RegisterScenes(engine->Scenes());
    SessionSettings settings;
    settings.level = replay.header.level;
    OpenStartupScene(engine->Scenes(), settings);
}

ReplayPlayback::~ReplayPlayback() {
    sdk::adkit::AdWorker::Shutdown();
    sdk::gameservice::GamesService::WaitIdle();
    sdk::gameservice::GamesService::Stop();
    ReplayDesk::Stop();
}

ReplayDesk::Verdict ReplayPlayback::PlayHeadless(const ReplayData& replay, const std::string& locale) {
    ReplayPlayback playback(replay, locale, engine::EngineDef()); // an in-memory store
    playback.GetEngine().GetInput().keyboardless = true;          // nobody watches
    while (playback.Running()) {
        playback.Step();
    }
    return playback.Verdict();
}

bool ReplayPlayback::Running() const {
    return !ReplayDesk::PlaybackDone() && frames < limit;
}

bool ReplayPlayback::LastFrameNext() const {
    return ReplayDesk::PlaybackFrame() + 1 >= replay.frameBits.size();
}

void ReplayPlayback::Step() {
    const double seconds = ReplayDesk::NextFrameSeconds();
    engine->StepFrame(seconds);
    ++frames;
    engine::Clock::Advance(seconds);
    sdk::adkit::AdWorker::WaitIdle();
    sdk::gameservice::GamesService::WaitIdle();
    if (!pressed && MainMenu::Instance() != nullptr) {
        if (GameManager* gm = GameManager::Instance()) {
            pressed = true;
            gm->currentLevel = replay.header.level;
            gm->PlayGame();
        }
    }
}

const ReplayDesk::Verdict& ReplayPlayback::Verdict() const {
    return ReplayDesk::Playback();
}

} // namespace game
