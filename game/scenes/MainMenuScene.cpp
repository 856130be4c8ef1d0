#include "engine/Button.hpp"
#include "engine/UiElement.hpp"
#include "game/ads/AdsManager.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

namespace game {

void BuildMainMenuScene(engine::Scene& scene) {
    kit::MakeCamera(scene, {0.0f, 0.0f, -10.0f}, layout::CameraHalfHeight, {0.55f, 0.8f, 0.95f, 1.0f});
    kit::MakeSprite(scene, "Background", "art/menu_background.svg",
                    {layout::ViewHalfWidth * 2.0f, layout::CameraHalfHeight * 2.0f}, {0, 0, 0}, "Background", 0);

    engine::GameObject& canvas = kit::MakeCanvas(scene);

    engine::GameObject& banner = kit::MakeUi(canvas, "TitleBanner", {0.5f, 1.0f}, {0.0f, -150.0f}, {760.0f, 186.0f});
    kit::AddImage(banner, "art/title_banner.svg").preserveAspect = false;
    banner.GetComponent<engine::UiElement>()->raycastTarget = false;
    engine::GameObject& title = kit::MakeUi(banner, "Title", {0.5f, 0.5f}, {0.0f, 8.0f}, {700.0f, 120.0f});
    kit::AddLabel(title, "CRATEFALL", 96.0f, kit::Gold);

    engine::GameObject& level = kit::MakeUi(canvas, "LevelName", {0.5f, 0.5f}, {0.0f, -40.0f}, {400.0f, 60.0f});
    kit::AddLabel(level, "(Summer)", 44.0f, kit::Cream);

    kit::MakeButton(canvas, "PlayButton", {0.5f, 0.0f}, {0.0f, 150.0f}, {340.0f, 118.0f}, "art/button_green.svg",
                    "PLAY", [] {
                        if (GameManager* gm = GameManager::Instance()) {
                            gm->PlayGame();
                        }
                    },
                    "art/icon_play.svg");

    BuildSignInPieces(canvas);
    BuildOverlays(canvas);

    // Each time the menu opens the ad front may show an interstitial (never before a run has ended).
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowInterstitial();
    }
}

} // namespace game
