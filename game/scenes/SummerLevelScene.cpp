/*
 * Builds the summer level's backdrop and its home button: a camera, two sprites and a canvas, with
 * no gameplay objects. Pressing the button ends the match through whichever GameManager is live at
 * that moment, and does nothing if there is none.
 */
#include "engine/Button.hpp"
#include "engine/Renderer.hpp"
#include "engine/UiElement.hpp"
#include "game/flow/GameManager.hpp"
#include "game/scenes/SceneBuilders.hpp"
#include "game/scenes/SceneKit.hpp"

namespace game {

void BuildSummerLevelScene(engine::Scene& scene) {
    using namespace layout;
    kit::MakeCamera(scene, {0.0f, CameraY, -10.0f}, CameraHalfHeight, {0.6f, 0.85f, 1.0f, 1.0f});
    kit::MakeSprite(scene, "Background", "art/background_summer.svg", {ViewHalfWidth * 2.0f, CameraHalfHeight * 2.0f},
                    {0.0f, CameraY, 0.0f}, "Background", 0);
    // The strip is a tenth as tall as the view is wide. Half its height is subtracted below
    // because sprites are placed by their centre, so its top edge ends up 0.12 above GroundTop.
    const float groundHeight = ViewHalfWidth * 2.0f * 160.0f / 1600.0f;
    kit::MakeSprite(scene, "Ground", "art/ground_summer.svg", {ViewHalfWidth * 2.0f, groundHeight},
                    {0.0f, GroundTop - groundHeight * 0.5f + 0.12f, 0.0f}, "Background", 1);

    engine::GameObject& canvas = kit::MakeCanvas(scene);
    kit::MakeButton(canvas, "MenuButton", {1.0f, 1.0f}, {-70.0f, -70.0f}, {96.0f, 96.0f}, "art/button_round.svg", "",
                    [] {
                        if (GameManager* gm = GameManager::Instance()) {
                            gm->ExitMatch();
                        }
                    },
                    "art/icon_home.svg");
}

} // namespace game
