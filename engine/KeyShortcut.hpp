#pragma once
// Lets a key act on the UI control of its object exactly as a finger would: key down presses the
// control, key up releases it (so a held key is a held button).

#include "engine/Component.hpp"
#include "engine/Input.hpp"

#include <vector>

namespace engine {

class KeyShortcut final : public Component {
public:
    explicit KeyShortcut(std::vector<Key> keys) : keys(std::move(keys)) {}
    void OnUpdate() override;
    void OnDestroyed() override;

    std::vector<Key> keys;  ///< any of these keys acts on the control

private:
    bool holding = false;
};

} // namespace engine
