#pragma once
// On the watch button of the continue offer: starts the rewarded advertisement.

#include "engine/core/Component.hpp"

#include <cstdint>

namespace game {

class PlayRewarded final : public engine::Component {
public:
    /// Button handler; does nothing while a run is in play. `id` is fixed by the button and has no
    /// effect.
    void PlayRewardedAd(int32_t id);
};

} // namespace game
