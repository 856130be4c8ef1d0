#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"

#include <string>
#include <vector>

namespace engine {
class Animator;
} // namespace engine

namespace game {

/// The menu's panel animations. The triggers "sSelectLevel" / "sSelectCharacter" open a panel and
/// "hSelectLevel" / "hSelectCharacter" close it; a closed panel is made inactive 1 s of real time later.
class MainMenuAnimations final : public engine::Component {
public:
    /// The animators of the panels; each reacts to its own triggers and ignores the others'.
    std::vector<engine::Handle<engine::Animator>> animators;
    engine::Handle<engine::GameObject> SelectLevelPanel;     ///< the level selection panel
    engine::Handle<engine::GameObject> SelectCharacterPanel; ///< the character selection panel

    /// Button handler: sets the trigger and, for a closing one, hides its panel a second later.
    void SetTrigger(const std::string& name);

private:
    engine::Routine HideLater(std::string name);
    int levelOpenings = 0; // openings so far, so that a hide does not close a panel opened since
    int characterOpenings = 0;
};

} // namespace game
