#pragma once
// A UI button: a click (press and release on it) calls the handler when interactable.

#include "engine/core/Component.hpp"
#include "engine/core/Math.hpp"

#include <functional>
#include <vector>

namespace engine {

/// A component on a UI control (an object with a UiElement).
class Button final : public Component {
public:
    /// A button without handlers.
    Button() = default;
    /// A button with one click handler.
    explicit Button(std::function<void()> onClick) { clickHandlers.push_back(std::move(onClick)); }

    bool interactable = true; ///< a disabled button ignores clicks and shows its disabled look
    Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};  ///< multiplies the image and label colours while pressed
    Color disabledTint{0.55f, 0.55f, 0.55f, 0.6f}; ///< multiplies them while not interactable

    /// Adds a click handler; handlers run in the order added, main thread, with errors caught one by one.
    /// A handler that outlives what it captures must hold weak handles.
    void OnClick(std::function<void()> handler) { clickHandlers.push_back(std::move(handler)); }
    /// Runs the click handlers, as a click does (ignored when not interactable or not active).
    void Click();
    /// True between a press on the button and its release.
    bool Pressed() const { return pressed; }

private:
    friend class Input;
    std::vector<std::function<void()>> clickHandlers;
    bool pressed = false;
};

class GameObject;

/// A button that takes presses, and its size in window pixels.
struct ButtonSize {
    const GameObject* object; ///< valid for this frame only
    Vec2 size;
};
/// Every button of the loaded scenes that takes presses, shown or not, sized for a window of
/// `windowW` x `windowH` pixels (what a finger must hit).
std::vector<ButtonSize> PressableButtons(int windowW, int windowH);

} // namespace engine
