#pragma once
// Marks a UI control that the keyboard focus (KeyFocus) can move to. A focusable control takes the
// focus only while a finger could reach it (Input::Reachable): the controls of the topmost open
// panel, never those it covers.

#include "engine/core/Component.hpp"

namespace engine {

/// A marker component without state; put it next to the control's UiElement.
class Focusable final : public Component {};

} // namespace engine
