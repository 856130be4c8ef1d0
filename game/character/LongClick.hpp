#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Routine.hpp"

namespace game {

/// A hold-to-move button: while a pointer holds it, one move step of the character per frame (two in
/// the frame of the press); on release, the character's idle blink loop if it stands empty-handed.
/// No move step while the chest deposit moves the carried objects.
class LongClick final : public engine::Component {
public:
    bool moveLeft = false;    ///< true on the left button, false on the right one
    bool pointerDown = false; ///< true between a press and the next release

    /// Starts the move routine unless one is still running.
    void OnPointerDown() override;
    /// Only notes the release; the routine ends at its next step.
    void OnPointerUp() override;

private:
    engine::Routine MoveCharacter();
    void ResetRoutine();

    engine::RoutineHandle moveRoutine;
};

} // namespace game
