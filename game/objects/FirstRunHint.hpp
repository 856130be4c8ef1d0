#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Button.hpp"

#include <array>
#include <cstddef>

namespace game {

/// On a first run, teaches one step at a time in the hint panel: how to walk, then to catch, and
/// once the stack is full, where the chest is and which button puts the stack in. After the first
/// deposit it hides for good. On any other run the panel stays hidden.
class FirstRunHint final : public engine::Component {
public:
    /// The lesson's steps, in the order a new player meets them.
    enum class Step { None, Move, Catch, ToChest, PutIn };
    static constexpr std::size_t StepCount = 4;

    engine::Handle<engine::GameObject> Panel; ///< the hint, hidden when the level is built
    /// One row of the panel per step (Move, Catch, ToChest, PutIn); only the current one shows.
    std::array<engine::Handle<engine::GameObject>, StepCount> Rows;
    engine::Handle<engine::GameObject> TowardsLeft;  ///< the ToChest row's arrow when the chest is left
    engine::Handle<engine::GameObject> TowardsRight; ///< and when it is right
    engine::Handle<engine::Button> DepositButton;    ///< lit when the character stands at the chest
    float ChestX = 0.0f;                             ///< the chest's centre, world units
    float MoveDistance = 0.25f;                      ///< world units walked that count as having moved

    void OnStart() override;
    void OnUpdate() override;

    /// True while the hint shows.
    bool Showing() const;
    /// The step the hint shows now (None while hidden).
    Step Shown() const { return shown; }

private:
    void Show(Step step);

    bool watching = false;
    bool moved = false;
    bool caught = false;
    bool placed = false;
    float startX = 0.0f;
    Step shown = Step::None;
};

} // namespace game
