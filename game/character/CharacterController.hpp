#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Routine.hpp"
#include "game/objects/GameConstants.hpp"

#include <cstdint>
#include <string>

namespace engine {
class Animator;
class Body;
class Collider;
class Sprite;
class Transform;
} // namespace engine

namespace game {

/// The player character: horizontal movement by move steps, the walk / carry / blink flags of its
/// animation controller, the catch of the first object of a stack, the stack's bookkeeping and the lives.
/// Its object carries a Body (whose stopBelowSpeed must bring it to exactly 0), a Sprite, an Animator, a
/// Collider and the tag "Player".
class CharacterController final : public engine::Component {
public:
    /// The live character of the level scene, or null (cached; found again after a scene load).
    static CharacterController* Instance();
    /// Replaces the cached character.
    static void SetInstance(CharacterController* controller);

    std::string characterName; ///< the character's name; missions look for words in it
    float acceleration = 0.0f; ///< change of horizontal speed per second of move steps, units/s²
    float maxSpeed = 0.0f;     ///< top horizontal speed (absolute), units per second
    /// Slowing per second of game time in frames without a move step, units/s², on top of the body's
    /// damping; 0 leaves the stop to the damping alone.
    float brakeDeceleration = 0.0f;
    /// Parent of the second and later carried objects; unset falls back to the character itself.
    engine::Handle<engine::GameObject> PlayerPosition;
    int32_t LiftCapacity = 10;      ///< most objects the stack may hold
    int32_t TotalLifes = 3;         ///< lives left
    float FirstObjectY = StackStep; ///< local height of the first carried object above the character's origin
    bool HasObject = false;         ///< true while at least one object is carried
    int32_t TotalObjects = 0;       ///< number of carried objects
    float TopObjectY = StackStep;   ///< local height under PlayerPosition of the top object (second one on)
    int64_t firstLifeGoneAtScore = -1; ///< score at which a bomb took the last life; -1 until then
    bool Blink = false;                ///< true while an idle blink loop is on; every move step clears it

    /// Fetches body, animator and sprite; starts the run's state, score, hearts and load display.
    void OnStart() override;
    /// Brakes the character in a frame that follows one without a move step.
    void OnUpdate() override;
    /// Catches the first object of a stack (only while carrying nothing).
    void OnTriggerBegin(engine::Collider& other) override;

    /// One move step to the left: acceleration × fixed physics step, clamped to maxSpeed.
    void MoveLeft();
    /// One move step to the right.
    void MoveRight();
    /// Starts the stop routine unless it already runs.
    void waitForStopAnimation();
    /// The idle blink loop; start it on the hold-to-move button (it survives this character safely).
    engine::Routine BlinkAnimation();
    /// Gives a life back while at most 2 are left, and shows the hearts.
    void Reward1Life();

    /// Lives left (`TotalLifes`).
    int32_t Lifes() const { return TotalLifes; }
    /// Writes `TotalLifes` directly (no display update).
    void SetLifes(int32_t lifes) { TotalLifes = lifes; }
    /// Number of carried objects.
    int32_t GetTotalObjects() const { return TotalObjects; }
    /// One more carried object.
    void AddObject() { ++TotalObjects; }
    /// Nothing carried any more (after a deposit).
    void RemoveAllObjects() { TotalObjects = 0; }
    /// True while carrying.
    bool HasObjects() const { return HasObject; }
    /// Writes `HasObject`.
    void SetHasObject(bool hasObject) { HasObject = hasObject; }
    /// Most objects the stack may hold.
    int32_t GetLiftCapacity() const { return LiftCapacity; }
    /// Top horizontal speed, units per second.
    float GetMaxSpeed() const { return maxSpeed; }
    /// True while an idle blink loop is on.
    bool GetBlink() const { return Blink; }
    /// Local height of the top carried object (`TopObjectY`).
    float TopY() const { return TopObjectY; }
    /// Stores `value`, except with exactly 2 objects carried: then FirstObjectY + TopObjectY.
    void SetTopY(float value);
    /// Where stacked objects hang: PlayerPosition's transform, else the character's. Do not keep it.
    engine::Transform* Position() const;
    /// Score at which a bomb took the last life, -1 while that has not happened.
    int64_t FirstLifeGoneAt() const { return firstLifeGoneAtScore; }
    /// Writes `firstLifeGoneAtScore`.
    void SetFirstLifeGoneAt(int64_t score) { firstLifeGoneAtScore = score; }
    /// The character's name.
    const std::string& CharacterName() const { return characterName; }

private:
    void MoveStep(float direction);
    float HorizontalSpeed() const;
    engine::Routine WaitForAnimationStop();
    void AttachFirstObject(engine::GameObject& caught);

    engine::Handle<engine::Body> controllerBody;
    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::Sprite> sprite;
    engine::RoutineHandle WaitForAnimationStopRoutine;
    int32_t moveStepsSinceUpdate = 0;
};

} // namespace game
