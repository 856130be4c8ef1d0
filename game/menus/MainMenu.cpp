#include "game/menus/MainMenu.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/Singleton.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Translation.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/store/Preferences.hpp"
#include "engine/ui/Label.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/character/CharacterSpawner.hpp"
#include "game/flow/DailyChallenge.hpp"
#include "game/flow/DataSaver.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/Prefs.hpp"
#include "game/menus/InformationPanel.hpp"
#include "game/menus/LoadingPanel.hpp"
#include "game/menus/Mission.hpp"
#include "game/menus/MissionsManager.hpp"
#include "game/objects/CoinBurst.hpp"
#include "game/replay/ReplayWatch.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace game {

namespace {
void SetText(const engine::Handle<engine::Label>& label, const std::string& text) {
    if (engine::Label* l = label.Get(); l != nullptr && l->text != text) {
        l->text = text;
    }
}

void SetActive(const engine::Handle<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get(); o != nullptr && o->ActiveSelf() != active) {
        o->SetActive(active);
    }
}

void Tell(const std::string& text) {
    if (InformationPanel* info = InformationPanel::Instance()) {
        info->SetText(text);
        info->Show();
    }
}
} // namespace

MainMenu* MainMenu::Instance() {
    return engine::Singleton<MainMenu>::Get();
}
void MainMenu::SetInstance(MainMenu* menu) {
    engine::Singleton<MainMenu>::Set(menu);
}

void MainMenu::OnCreated() {
    // A first start stores a fresh record here, before anything reads it.
    DataSaver::EnsureProgress();
    // A mission finished in a run that was left, or in a session that was closed, is paid here.
    std::optional<int64_t> owed;
    if (MissionsManager* missions = MissionsManager::Instance()) {
        owed = missions->PayCompletedMission();
    }
    ShowGold();
    ShowMission();
    ShowDaily();
    AdsManager* ads = AdsManager::Instance();
    if (ads != nullptr && !ReplayWatch::TakeCameBack()) {
        ads->ShowInterstitial();
    }
    if (LoadingPanel* loading = LoadingPanel::Instance()) {
        loading->Hide();
    }
    if (owed) {
        Tell(MissionsManager::MenuRewardMessage(*owed));
        if (*owed > 0) {
            CelebrateGold();
        }
    }
}

void MainMenu::CelebrateGold() {
    // Coins pour out of the balance that just grew.
    CoinBurst* burst = CoinBurst::Instance.Get();
    if (const engine::Label* label = GoldText.Get(); burst != nullptr && label != nullptr) {
        burst->BurstFrom(label->Object(), 14);
    }
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->PlayGoldSound();
    }
}

void MainMenu::OnStart() {
    engine::Preferences& prefs = Prefs();
    GameManager* manager = GameManager::Instance();
    if (manager != nullptr) {
        if (prefs.HasKey(CURRENTLEVEL)) {
            const int32_t stored = prefs.GetInt(CURRENTLEVEL, 0);
            if (stored < 0 || stored >= manager->LevelCount()) {
                // A damaged save would start a run with no level at all.
                std::fprintf(stderr,
                             "cratefall: stored level %d is not one of the %d levels; using level 0\n",
                             static_cast<int>(stored), static_cast<int>(manager->LevelCount()));
                prefs.TrySetInt(CURRENTLEVEL, 0);
                manager->currentLevel = 0;
            } else {
                manager->currentLevel = stored;
            }
        } else {
            prefs.TrySetInt(CURRENTLEVEL, manager->currentLevel);
        }
    }
    SetLevel();
    SetCharacter();
    StartRoutine(PrepareLevelArt());
}

// The chosen level's big art is made into the disk cache while the menu is up, so a first Play
// reads it back instead of rasterising it; after a moment, not to slow the menu's own first frames.
engine::Routine MainMenu::PrepareLevelArt() {
    co_await engine::WaitRealSeconds(PrepareLevelArtAfter);
    PrepareLevelArtNow();
    PreparePanelArt(); // their first opening zooms from their art at rest
}

void MainMenu::PrepareLevelArtNow() {
    const GameManager* manager = GameManager::Instance();
    engine::Renderer& renderer = engine::Engine::Current().GetRenderer();
    if (manager != nullptr && LevelArt && !renderer.Headless()) {
        renderer.PrepareOnDiskAhead(LevelArt(manager->currentLevel, renderer.Width(), renderer.Height()));
    }
}

void MainMenu::PreparePanelArt() {
    engine::Renderer& renderer = engine::Engine::Current().GetRenderer();
    for (const engine::Handle<engine::GameObject>& panel : PanelsToPrepare) {
        if (const engine::GameObject* p = panel.Get(); p != nullptr && !renderer.Headless()) {
            renderer.PrepareOnDiskAhead(*p);
        }
    }
}

void MainMenu::ShowGold() {
    SetText(GoldText, engine::Locale::FormatN0(DataSaver::LoadProgress().Gold));
}

void MainMenu::ShowDaily() {
    SetText(DailyText,
            DailyChallenge::DoneToday()
                ? engine::Tr("Done today")
                : engine::Fill(engine::Tr("+{0} gold"), {engine::Locale::FormatN0(DailyChallenge::Reward)}));
}

void MainMenu::ShowMission() {
    const MissionsManager* missions = MissionsManager::Instance();
    const Mission* current = missions != nullptr ? missions->GetCurrentMission() : nullptr;
    if (current == nullptr) {
        SetText(MissionDescriptionText, engine::Tr(AllMissionsDone));
        SetText(MissionRewardText, "");
        return;
    }
    SetText(MissionDescriptionText, engine::Tr(current->Description()));
    SetText(MissionRewardText,
            engine::Fill(engine::Tr("Reward: {0}"), {engine::Locale::FormatN0(current->Reward())}));
}

void MainMenu::SelectLevel(int32_t level) {
    if (GameManager* manager = GameManager::Instance()) {
        manager->currentLevel = level;
    }
    Prefs().TrySetInt(CURRENTLEVEL, level);
    SetLevel();
    PrepareLevelArtNow();
}

void MainMenu::SetLevel() {
    const GameManager* manager = GameManager::Instance();
    const int32_t level = manager != nullptr ? manager->currentLevel : 0;
    // The level's name in brackets; nothing for a number that is not a level.
    const std::string name = manager != nullptr ? manager->LevelName(level) : std::string();
    // TRANSLATORS: the chosen level's name under the Play and Level buttons, e.g. "(Summer)".

    const std::string label =
        name.empty() ? std::string() : engine::Fill(engine::Tr("({0})"), {engine::Tr(name)});
    for (const auto& text : PlayButtonText) {
        SetText(text, label);
    }
    for (size_t i = 0; i < SelectedLevelImage.size(); ++i) {
        SetActive(SelectedLevelImage[i], static_cast<int32_t>(i) == level);
    }
    const std::string scene = manager != nullptr ? manager->LevelScene(level) : std::string();
    SetActive(WatchBestButton, !scene.empty() && !ReplayWatch::BestRun(scene).empty());
}

void MainMenu::WatchBest() {
    const GameManager* manager = GameManager::Instance();
    const std::string scene = manager != nullptr ? manager->LevelScene(manager->currentLevel) : std::string();
    const std::filesystem::path best = scene.empty() ? std::filesystem::path() : ReplayWatch::BestRun(scene);
    std::string error;
    if (best.empty() || !ReplayWatch::Watch(best, ReplayWatch::Back::Menu, error)) {
        if (!error.empty()) {
            std::fprintf(stderr, "cratefall: %s\n", error.c_str());
        }
        SetActive(WatchBestButton, false); // nothing there to watch after all
    }
}

void MainMenu::SetCharacter() {
    CharacterSpawner* spawner = CharacterSpawner::Instance();
    if (spawner != nullptr) {
        currentCharacter = spawner->CurrentCharacter();
        // A choice that was never paid for (a replaced record, say) plays a free character instead.
        if (currentCharacter > 1 && !DataSaver::IsBought(DataSaver::LoadProgress(), currentCharacter)) {
            std::fprintf(stderr, "cratefall: stored character %d is not unlocked; using character 0\n",
                         static_cast<int>(currentCharacter));
            spawner->SetCurrentCharacter(0);
            currentCharacter = 0;
        }
    }
    for (size_t i = 0; i < SelectedCharacterImage.size(); ++i) {
        SetActive(SelectedCharacterImage[i], static_cast<int32_t>(i) == currentCharacter);
    }
}

void MainMenu::ShowUnlockPanel(const std::string& itemname, int32_t itemToUnlock, bool isCharacter,
                               int64_t price, engine::GameObject* locked) {
    IsCharacterToUnlock = isCharacter;
    ItemToUnlock = itemToUnlock;
    Price = price;
    Locked = locked;
    SetText(UnlockPanelText, engine::Fill(engine::Tr("are you sure you want to unlock {0} ?"), {itemname}));
    SetActive(UnlockPanel, true);
}

bool MainMenu::ChangeLanguage(const std::string& language) {
    const auto& spoken = engine::Translation::Languages();
    if (!language.empty() && std::find(spoken.begin(), spoken.end(), language) == spoken.end()) {
        std::fprintf(stderr, "cratefall: \"%s\" is not a language the game speaks; the language stays\n",
                     language.c_str());
        return false;
    }
    if (!Prefs().TrySetString(GameManager::LANGUAGE, language)) {
        return false;
    }
    // Every text of the menu was chosen when it was built: built again, it reads in the new language.
    Scenes().LoadScene("MainMenu");
    return true;
}

void MainMenu::UnlockItem() {
    if (!IsCharacterToUnlock) {
        return;
    }
    // One confirm per question: a second press finds nothing pending.
    IsCharacterToUnlock = false;
    CloseUnlockPanel();
    bool enough = true;
    // Read and paid in one step, so gold another instance adds meanwhile is not lost.
    const bool saved = DataSaver::UpdateProgress("the unlocked character", [&](SavedData& data) {
        if (DataSaver::IsBought(data, ItemToUnlock)) {
            return false;
        }
        // The balance may have changed since the question was asked; it never goes below zero.
        enough = Price >= 0 && data.Gold >= Price;
        if (!enough) {
            return false;
        }
        data.Gold -= Price;
        data.Characters.push_back(SavedCharacter{ItemToUnlock});
        return true;
    });
    if (!enough) {
        Tell(engine::Tr("not enough gold"));
        return;
    }
    if (!saved) {
        return; // still locked, and the gold is still there
    }
    SetActive(Locked, false);
    ShowGold();
    // Stars fly out of the card that was just bought.
    CoinBurst* burst = CoinBurst::Instance.Get();
    const engine::GameObject* lock = Locked.Get();
    if (burst != nullptr && lock != nullptr && lock->GetTransform().Parent() != nullptr) {
        burst->BurstFrom(lock->GetTransform().Parent()->Object(), 16, "art/star.svg");
    }
    if (SoundManager* sound = SoundManager::Instance()) {
        sound->PlayCheerSound();
    }
}

void MainMenu::CancelUnlock() {
    IsCharacterToUnlock = false;
    CloseUnlockPanel();
}

void MainMenu::CloseUnlockPanel() {
    SetActive(UnlockPanel, false);
}

void MainMenu::PlayGame() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->dailyRun = false;
        manager->PlayGame();
    }
}

void MainMenu::PlayDaily() {
    if (GameManager* manager = GameManager::Instance()) {
        manager->PlayDaily();
    }
}

void MainMenu::Tutorial() {
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowInterstitial();
    }
    if (GameManager* manager = GameManager::Instance()) {
        manager->LoadTutorial();
    }
}

} // namespace game
