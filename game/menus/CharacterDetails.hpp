#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"

#include <cstdint>

namespace engine {
class Image;
class Label;
} // namespace engine

namespace game {

/// One character card of the menu: its bars, its lock and price, and the press that chooses or
/// unlocks it. It owns none of the objects it is wired to.
class CharacterDetails final : public engine::Component {
public:
    int32_t CharacterNumber = 0;                         ///< index in the spawner's roster
    engine::Handle<engine::Image> SpeedFillImage;        ///< top speed 2 (empty) to 5 (full)
    engine::Handle<engine::Image> LifeCapacityFillImage; ///< lift capacity out of 10
    engine::Handle<engine::Label> CharacterName;         ///< the name on the card, also used in the question
    engine::Handle<engine::GameObject> Locked;           ///< the lock marker: active while locked
    int64_t Price = 0;                                   ///< gold to unlock it

    /// Fills the bars from the character's template and shows the card unlocked when it was bought.
    void OnStart() override;
    /// Card press: chooses a free or bought character; for a locked one asks to unlock it, or says
    /// "not enough gold".
    void SelectThisCharacter();
};

} // namespace game
