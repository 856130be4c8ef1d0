#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

#include <vector>

namespace engine {
class Animator;
class Label;
} // namespace engine

namespace game {

/// The loading overlay that covers a menu screen while the game waits for the games service. One per
/// scene that uses it; it does not survive scene loads. It owns none of the objects it is wired to.
class LoadingPanel final : public engine::Component {
public:
    /// The live overlay of the loaded scenes, or null (cached; found again after a scene load).
    static LoadingPanel* Instance();
    /// Replaces the cached overlay.
    static void SetInstance(LoadingPanel* panel);

    engine::Handle<engine::GameObject> LoadingPan; ///< the overlay itself: shown while active
    engine::Handle<engine::Label> LoadingText;     ///< the progress text inside it
    engine::Handle<engine::Animator> animator; ///< plays the appear and disappear animations ("Show", "Hide")

    /// Shows the overlay at once and starts its appear animation.
    void Show();
    /// Starts the disappear animation and hides the overlay 2 seconds of real time later.
    void Hide();
    /// Writes `progress` as a percentage into the text (45.5 gives "45.5%"), in the locale's general form.
    void SetProgress(float progress);

    /// While the overlay is up, draws its dimming and what the animated box holds (the spinner, the
    /// text) at the box's own opacity, so that they fade in and out with the box instead of staying
    /// over the screen behind.
    void OnUpdate() override;

private:
    engine::Routine HideAfterAnimation();

    // The opacity of the dimming and of each picture and text in the box as the scene made them, by
    // object; gathered once.
    struct Content {
        engine::Handle<engine::GameObject> object;
        float imageAlpha = 1.0f;
        float labelAlpha = 1.0f;
    };
    std::vector<Content> content;
    bool gathered = false;
};

} // namespace game
