#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/common/UiKit.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// Building blocks the stand-in SDKs' own screens (ads, the games service) share.

#include "engine/core/GameObject.hpp"
#include "engine/core/Math.hpp"

namespace sdk::common {

/// A UI element under `parent`, centred `offset` reference pixels from `anchor` of the parent, `size`
/// reference pixels large.
engine::GameObject& Ui(engine::GameObject& parent, const char* name, engine::Vec2 anchor, engine::Vec2 offset,
                       engine::Vec2 size);

} // namespace sdk::common
