#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

namespace game {

/// On a first run, shows the hint panel (what to press to walk, and to deposit at the chest) until
/// the player has moved the character and caught something; then hides it for good. On any other
/// run the panel stays hidden.
class FirstRunHint final : public engine::Component {
public:
    engine::Handle<engine::GameObject> Panel; ///< the hint, hidden when the level is built
    float MoveDistance = 0.25f;               ///< world units walked that count as having moved

    void OnStart() override;
    void OnUpdate() override;

    /// True while the hint shows.
    bool Showing() const;

private:
    bool watching = false;
    bool moved = false;
    bool caught = false;
    bool placed = false;
    float startX = 0.0f;
};

} // namespace game
