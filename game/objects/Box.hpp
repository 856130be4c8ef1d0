#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Template.hpp"

#include <cstdint>
#include <string>

namespace engine {
class Collider;
class GameObject;
} // namespace engine

namespace game {

class CharacterController;

/// The contact rules of every falling object (box, bomb, bonus item): explode on the character or the
/// bottom line, refuse a full stack, or, as the top of the stack, catch the next object.
class Box final : public engine::Component {
public:
    /// The floating text made by SpawnText (a FloatingText, a WorldText and a Body on it).
    engine::Template FloatingTextTemplate;
    /// True on the one object that tops the carried stack; falling objects have it false.
    bool activated = false;

    /// Applies the rule table with the other collider.
    void OnTriggerBegin(engine::Collider& other) override;
    /// Shows a rising text on this object, as its child at (1.5, 1.5); nothing without a template.
    void SpawnText(const std::string& text);
    /// The run-end check, called when the last life is lost and before the game over: tests the current
    /// mission's rule, then pays and announces a mission completed in this run (once per run).
    void CheckMissionComplete();
    /// What every catch earns, the first of a stack as much as the later ones: the rising text on the
    /// caught object, the collect sound, a life for a bonus, the points (`speedFactor`, the tier before
    /// the catch, times the points of the kind), the load display, and the caught object's place in the
    /// queue of collected objects.
    static void CreditCatch(CharacterController& character, engine::GameObject& caught, bool isBonus,
                            int32_t speedFactor);

private:
    void BombTouches(const engine::GameObject& other);
    void LoseLife(bool byBomb);
    void Explode();
    void Catch(engine::GameObject& caught, bool isBonus);

    bool exploded = false;
};

} // namespace game
