#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Animator.hpp"
#include "engine/ui/Button.hpp"

namespace engine {
class Collider;
} // namespace engine

namespace game {

/// A trigger zone by the chest: the opening zone opens the chest and enables the deposit button
/// when the character walks in; the closing zone closes and disables them, except while a deposit
/// is flying. Leaving a zone does nothing.
class ChestController final : public engine::Component {
public:
    engine::Handle<engine::Button> ChestEnableButton; ///< the deposit button
    bool Enabler = true;                              ///< true: opening zone; false: closing zone
    engine::Handle<engine::Animator> ChestAnimator;   ///< the chest's flags "Open" and "Close"

    /// Opens or closes the chest when the character's collider enters the zone.
    void OnTriggerBegin(engine::Collider& other) override;

private:
    void SetChestOpen(bool open) const;
};

} // namespace game
