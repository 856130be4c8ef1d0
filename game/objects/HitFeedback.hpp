#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

namespace engine {
class Image;
}

namespace game {

/// What the player feels when a bomb hits: a red flash over the level, a short shake of the view
/// and, on a phone's browser, a buzz; and a lighter buzz when a deposit lands in the chest. It lives
/// on the level's stretched layer. Only the picture moves: the shake is the camera's passing jolt,
/// never its place, and it ends at exactly none.
class HitFeedback final : public engine::Component {
public:
    /// The feedback of the live level, or null.
    static inline engine::Handle<HitFeedback> Instance;

    /// Sets `Instance`.
    void OnCreated() override;
    /// Fades the flash and moves the shake along.
    void OnUpdate() override;
    /// Puts the camera back where it was when a level goes mid-shake.
    void OnDestroyed() override;
    /// A bomb hit the character: flash, shake (neither with calm motion) and buzz.
    void BombHit();
    /// A deposit landed in the chest: a short buzz.
    void DepositLanded();
    /// True while the view is shaken.
    bool Shaking() const { return shakeAge >= 0.0f; }

    engine::Handle<engine::Image> flash; ///< the full-screen layer that flashes, shown only meanwhile
    float flashSeconds = 0.3f;           ///< fade of the flash
    float shakeSeconds = 0.28f;          ///< length of the shake
    float shakeSize = 0.09f;             ///< largest offset of the view, world units

private:
    void MoveCamera(engine::Vec2 offset);
    float flashAge = -1.0f;
    float shakeAge = -1.0f;
    engine::Vec3 base{}; ///< where the camera stood when the shake began
    bool shaken = false; ///< true while the camera is away from `base`
};

} // namespace game
