#include "engine/Assets.hpp"
#include "engine/AudioClip.hpp"
#include "engine/AudioSource.hpp"
#include "engine/Engine.hpp"
#include "engine/GameObject.hpp"
#include "engine/Renderer.hpp"
#include "engine/Synth.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/ads/GoogleAdsManager.hpp"
#include "game/ads/VideoAdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/AutoPlayer.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/scenes/GameScenes.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/services/AchievementsManager.hpp"
#include "game/services/AuthenticationController.hpp"

#include <cstdio>

namespace game {

namespace {

std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
    try {
        engine::Synth::Pcm pcm = engine::Synth::RenderFile(engine::Assets::Path("sounds/" + name + ".recipe"));
        return std::make_shared<engine::AudioClip>(name, std::move(pcm.samples));
    } catch (const std::exception& e) {
        // A broken or missing recipe costs that sound, not the game.
        std::fprintf(stderr, "cratefall: sound \"%s\" unavailable: %s\n", name.c_str(), e.what());
        return nullptr;
    }
}

engine::AudioSource& Source(engine::GameObject& parent, const char* name, const std::string& clip, float volume,
                            bool loop) {
    auto& source = parent.CreateChild(name).AddComponent<engine::AudioSource>();
    source.clip = Clip(clip);
    source.volume = volume;
    source.loop = loop;
    return source;
}

void BuildSound(engine::Scene& scene) {
    engine::GameObject& o = scene.CreateObject("SoundManager");
    auto& sound = o.AddComponent<SoundManager>();
    engine::AudioSource& music = Source(o, "Music", "music", 0.45f, true);
    // The music plays from the start unless the player switched it off (a stored 0 or an odd value);
    // on a first start the sound manager then stores the switch as on, so its icon agrees.
    engine::Preferences& prefs = engine::Engine::Current().Prefs();
    music.playOnStart = !prefs.HasKey(SoundManager::MusicString) || prefs.GetInt(SoundManager::MusicString) == 1;
    sound.musicSource = &music;
    sound.CollectObjectSound = &Source(o, "Collect", "collect", 0.8f, false);
    sound.ExplodeSound = &Source(o, "Explode", "explode", 0.9f, false);
    sound.CollectObjectSound2 = &Source(o, "Collect2", "collect2", 0.8f, false);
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
        {"Background", "Scenery", "Default", "Character", "Ground", "Effects"});
    // Each persistent manager sits on its own object and moves itself to the persistent
    // scene before its first frame; the game manager then opens the main menu.
    engine::GameObject& manager = scene.CreateObject("GameManager");
    manager.AddComponent<GameManager>();
    // The games services ride along with the game manager. The achievements manager uses the client
    // from its creation, so it comes up only once the controller has started the client.
    engine::GameObject& services = manager.CreateChild("GameServices");
    auto& authentication = services.AddComponent<AuthenticationController>();
    engine::GameObject& achievements = services.CreateChild("AchievementsManager");
    achievements.SetActive(false);
    achievements.AddComponent<AchievementsManager>();
    authentication.StartAfterClient.emplace_back(&achievements);
    scene.CreateObject("DataSaver").AddComponent<DataSaver>();

    auto& spawner = scene.CreateObject("CharacterSpawner").AddComponent<CharacterSpawner>();
    spawner.characters = CharacterRoster();
    spawner.posX = -1.5f;
    spawner.posY = layout::CharacterY;

    scene.CreateObject("MissionsManager").AddComponent<MissionsManager>();
    BuildSound(scene);
    BuildAds(scene);

    if (settings.pressPlay || settings.autoplay) {
        auto& player = scene.CreateObject("AutoPlayer").AddComponent<AutoPlayer>();
        player.pressPlay = true;
        player.steer = settings.autoplay;
    }
}

} // namespace game
