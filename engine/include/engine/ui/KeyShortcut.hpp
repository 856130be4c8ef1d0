#pragma once
// Lets keys act on the UI control of its object exactly as a finger on its centre would: key down
// presses the control, key up releases it (so a held key is a held button and a tap is a click).
// Input does the pressing, in frame phase 1, and only while a finger could reach the control: a
// panel over it takes the keys, and a panel that opens over a held control lets it go.

#include "engine/core/Component.hpp"
#include "engine/input/Input.hpp"

#include <vector>

namespace engine {

/// A component next to the control's UiElement.
class KeyShortcut final : public Component {
public:
    /// A shortcut for any of `keys`.
    explicit KeyShortcut(std::vector<Key> keys) : keys(std::move(keys)) {}

    /// True when `key` is one of this control's keys.
    bool Handles(Key key) const;

    std::vector<Key> keys; ///< any of these keys (or controller buttons) acts on the control
    /// A controller button acts through its menu meaning too (PadMeaning: B presses an Escape
    /// shortcut). Off for the controls of play, whose buttons come from the bindings alone.
    bool padMeaning = true;
};

} // namespace engine
