#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/common/ModalLayer.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// A stand-in SDK's own screen over the game: a full-screen layer in the persistent scene, above
// everything the game draws. While one is open the game behind gets no input (the layer blocks
// it) and its sound is paused, as on a phone when another app's screen covers the game.

#include "engine/core/Component.hpp"

namespace sdk::common {

/// A component on the layer's root object. Main thread only.
class ModalLayer final : public engine::Component {
public:
    /// Draw order of the layers: above every layer a game would use.
    static constexpr int TopmostOrder = 1000000;

    /// Opens a layer on a new root object named `name` (stretched over the window, blocking input)
    /// and pauses the sound. The screen's own controls go under the answered layer's object. The layer is
    /// owned by its object: valid until closed and freed at the end of the frame.
    static ModalLayer& Open(const char* name);

    /// Removes the layer (at the end of the frame); the sound goes on once no other layer is open.
    void Close();
    /// True once closed.
    bool Closed() const { return closed; }

    /// Lets the sound go on if this was the last open layer (a layer destroyed without Close).
    void OnDestroyed() override;

private:
    void Release();
    bool closed = false;
};

} // namespace sdk::common
