#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/Template.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

/// The deposit at the chest: sends the carried stack flying into the chest, scores each object on
/// arrival with the deposit's size as multiplier, and holds the character while the objects fly.
/// One per level scene (on the deposit control).
class ChestButton final : public engine::Component {
public:
    /// The live deposit control, or null (cached; found again after a scene load).
    static ChestButton* Instance();
    /// Replaces the cached deposit control.
    static void SetInstance(ChestButton* chest);

    /// The chest: target of every flight and anchor of the deposit texts. Must lie at depth 0.
    engine::Handle<engine::GameObject> Chest;
    /// Deposited objects hang from it during their flight.
    engine::Handle<engine::GameObject> Grid;
    /// The floating text shown above the chest on every arrival.
    engine::Template FloatingTextTemplate;
    bool MovingToChest = false;       ///< true while a deposit's objects fly
    int32_t MovedObjects = 0;         ///< objects of the current deposit that have arrived
    int32_t TotalObjects = 0;         ///< objects in the current deposit; also its multiplier
    float ObjectMoveSpeed = 5.0f;     ///< flight speed, world units per second of game time
    int32_t totalMaxObjectCombos = 0; ///< full-stack deposits made in this level scene

    /// True while a deposit's objects fly (the character cannot move then).
    bool MovingObjects() const { return MovingToChest; }
    /// Deposit button: flies the whole carried stack into the chest.
    void PutInChest();
    /// Shows `text` rising above the chest. Texts still near the spot make room: the one before
    /// steps into a second lane beside it, and any text it would then cover moves up, so texts that
    /// come faster than they rise (the arrivals of one deposit) never cover each other.
    void SpawnText(const std::string& text);

private:
    void MakeRoomFor(engine::GameObject& newest);
    engine::Routine WaitForAllObjects();
    engine::Routine MoveToChest(engine::Handle<engine::GameObject> flying,
                                engine::Handle<engine::GameObject> target);
    void Arrive(engine::GameObject& object);
    void CountFullStack();
    static void PlayArrivalSound();
    std::vector<engine::Handle<engine::GameObject>> shownTexts; // texts above the chest, oldest first
};

} // namespace game
