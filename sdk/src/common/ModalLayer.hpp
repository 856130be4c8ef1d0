#pragma once
#ifndef CRATEFALL_SDK_INTERNALS
#error                                                                                                       \
    "sdk/src/common/ModalLayer.hpp is internal to the SDKs; include a public header under sdk/include/sdk/ instead"
#endif
// A stand-in SDK's own screen over the game: a full-screen layer in the persistent scene, above
// everything the game draws. While one is open the game behind gets no input (the layer blocks
// it) and its sound is paused, as on a phone when another app's screen covers the game.

#include "engine/core/Component.hpp"
#include "engine/core/GameObject.hpp"

#include <functional>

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
    /// The screen of type `Screen` on the first layer still open, or null: a screen lives on its
    /// layer's object and is on show exactly while its layer is open. Not owned; not past the frame.
    template <class Screen> static Screen* Showing() {
        Screen* found = nullptr;
        ForEachOpen([&found](engine::GameObject& root) {
            if (found == nullptr) {
                found = root.GetComponent<Screen>();
            }
        });
        return found;
    }
    /// True while the layer under `screen` (a component on the layer's object) is open.
    static bool IsOpen(const engine::Component& screen);
    /// Closes the layer under `screen`; true when it was open, so a screen's own close runs once.
    static bool CloseUnder(engine::Component& screen);

    /// Removes the layer (at the end of the frame); the sound goes on once no other layer is open.
    void Close();
    /// True once closed.
    bool Closed() const { return closed; }

    /// Lets the sound go on if this was the last open layer (a layer destroyed without Close).
    void OnDestroyed() override;

private:
    static void ForEachOpen(const std::function<void(engine::GameObject& root)>& visit);
    void Release();
    bool closed = false;
};

} // namespace sdk::common
