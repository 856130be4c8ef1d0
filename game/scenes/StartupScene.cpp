#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/Synth.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Threads.hpp"
#include "engine/platform/Assets.hpp"
#include "engine/render/Renderer.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/ads/VideoAdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/autoplay/AutoPlayer.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Prefs.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/GameConstants.hpp"
#include "game/replay/ReplayWatch.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"
#include "sdk/gameservice/GamesClient.hpp"

#include <cstdio>
#include <filesystem>
#include <future>

namespace game {

namespace {

// The game's sounds, made off the main thread so the first frame does not wait for them.
struct Sounds {
    std::shared_ptr<engine::AudioClip> music, collect, explode, collect2, gold, cheer;
};

// One worker makes every sound in turn (one extra thread, and one extra heap, on a phone's few
// cores): the short effects first, then the music, which is made as it plays rather than held
// whole and starts once it is ready. The music clip's future joins the worker when it goes. A
// broken or missing recipe costs that sound, not the game.
Sounds MakeSounds() {
    using Task = std::packaged_task<std::vector<int16_t>()>;
    // Making the sounds costs about as much as the rest of a headless run's start; with nothing to
    // hear, only their lengths are needed.
    const bool heard = !engine::Engine::Current().Headless();
    std::vector<Task> effects;
    auto effect = [&effects, heard](const std::string& name) {
        const std::filesystem::path recipe = engine::Assets::Path("sounds/" + name + ".recipe");
        effects.emplace_back([recipe, heard] {
            return (heard ? engine::Synth::RenderFile(recipe) : engine::Synth::SilenceFile(recipe)).samples;
        });
        return std::make_shared<engine::AudioClip>(name, effects.back().get_future());
    };
    Sounds sounds;
    sounds.collect = effect("collect");
    sounds.explode = effect("explode");
    sounds.collect2 = effect("collect2");
    sounds.gold = effect("coins");
    sounds.cheer = effect("cheer");
    const std::filesystem::path music = engine::Assets::Path("sounds/music.recipe");
    sounds.music = std::make_shared<engine::AudioClip>(
        "music", engine::Threads::RunAside([music, heard, effects = std::move(effects)]() mutable {
            for (Task& task : effects) {
                task();
            }
            std::unique_ptr<engine::Synth::Stream> stream = engine::Synth::Stream::FromFile(music);
            if (heard) {
                stream->Level();
            }
            return stream;
        }));
    return sounds;
}

engine::AudioSource& Source(engine::GameObject& parent, const char* name,
                            std::shared_ptr<engine::AudioClip> clip, float volume, bool loop) {
    auto& source = parent.CreateChild(name).AddComponent<engine::AudioSource>();
    source.clip = std::move(clip);
    source.volume = volume;
    source.loop = loop;
    return source;
}

void BuildSound(engine::Scene& scene) {
    engine::GameObject& o = scene.CreateObject("SoundManager");
    auto& sound = o.AddComponent<SoundManager>();
    Sounds sounds = MakeSounds();
    engine::AudioSource& music = Source(o, "Music", sounds.music, 0.45f, true);
    // The music plays from the start unless the player switched it off (a stored 0 or an odd value);
    // on a first start the sound manager then stores the switch as on, so its icon agrees.
    engine::Preferences& prefs = Prefs();
    music.playOnStart =
        !prefs.HasKey(SoundManager::MusicString) || prefs.GetInt(SoundManager::MusicString) == 1;
    sound.musicSource = &music;
    sound.CollectObjectSound = &Source(o, "Collect", sounds.collect, 0.8f, false);
    sound.ExplodeSound = &Source(o, "Explode", sounds.explode, 0.9f, false);
    sound.CollectObjectSound2 = &Source(o, "Collect2", sounds.collect2, 0.8f, false);
    sound.GoldSound = &Source(o, "Gold", sounds.gold, 0.7f, false);
    sound.CheerSound = &Source(o, "Cheer", sounds.cheer, 0.7f, false);
}

// The ad front with one adapter per network beneath it; the adapters move along with the front
// into the persistent scene. The account identifiers and ad units are the game's settings.
void BuildAds(engine::Scene& scene) {
    engine::GameObject& front = scene.CreateObject("AdsManager");
    front.AddComponent<AdsManager>();
    GoogleAdsManager::Units units;
    units.rewarded = "ca-app-pub-7214539012385476/2049613578";
    units.interstitial = "ca-app-pub-7214539012385476/8391046251";
    units.testDevice = "5C1E0B7A93D24F6E8A0B1C2D3E4F5A6B";
    front.CreateChild("GoogleAdsManager").AddComponent<GoogleAdsManager>(units);
    auto& video = front.CreateChild("VideoAdsManager").AddComponent<VideoAdsManager>();
    video.gameId = "3956127";
}

} // namespace

void BuildStartupScene(engine::Scene& scene, const SessionSettings& settings) {
    // Back to front. Deposited objects and rising texts use "Ground", above everything in play.
    engine::Engine::Current().GetRenderer().SetLayerOrder(
        {"Background", "Scenery", "Default", "Character", std::string(GroundLayer), "Effects"});
    // Each persistent manager sits on its own object and moves itself to the persistent
    // scene before its first frame; the game manager then opens the main menu.
    engine::GameObject& managerObject = scene.CreateObject("GameManager");
    auto& manager = managerObject.AddComponent<GameManager>();
    manager.levels = LevelEntries();
    if (settings.level >= 0) {
        // A level asked for on the command line is chosen as a pick in the menu would be: stored under
        // "CurrentLevel", which the menu reads when it opens, so it wins for this session and the next.
        // A store that cannot take it costs only the remembering.
        manager.currentLevel = settings.level;
        Prefs().TrySetInt("CurrentLevel", settings.level);
    }
    // The games services ride along with the game manager. The achievements manager uses the client
    // from its creation, so it comes up only once the controller has started the client.
    engine::GameObject& services = managerObject.CreateChild("GameServices");
    auto& authentication = services.AddComponent<AuthenticationController>();
    engine::GameObject& achievements = services.CreateChild("AchievementsManager");
    achievements.SetActive(false);
    achievements.AddComponent<AchievementsManager>();
    authentication.StartAfterClient.emplace_back(&achievements);
    // Watch on a row of the shared board plays that run in the window and comes back to the menu.
    sdk::gameservice::GamesClient::SetWatchReplayHook([](const std::filesystem::path& replay) {
        std::string error;
        if (!ReplayWatch::Watch(replay, ReplayWatch::Back::Menu, error)) {
            std::fprintf(stderr, "cratefall: the board's replay cannot be watched: %s\n", error.c_str());
        }
    });
    scene.CreateObject("DataSaver").AddComponent<DataSaver>();

    auto& spawner = scene.CreateObject("CharacterSpawner").AddComponent<CharacterSpawner>();
    spawner.characters = CharacterRoster();
    spawner.posX = -1.5f;
    spawner.posY = layout::CharacterY;

    engine::GameObject& missions = scene.CreateObject("MissionsManager");
    BuildMissionChain(missions, missions.AddComponent<MissionsManager>());
    BuildSound(scene);
    BuildAds(scene);

    if (settings.pressPlay || settings.autoplay) {
        auto& player = scene.CreateObject("AutoPlayer").AddComponent<AutoPlayer>();
        player.pressPlay = true;
        player.steer = settings.autoplay;
        player.skill = AutoSkill::Named(settings.autoplaySkill).value_or(AutoSkill::Average());
    }
}

} // namespace game
