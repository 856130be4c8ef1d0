#pragma once
// The advertisement on screen: a full-screen layer above everything the game draws, with the
// stand-in network's own "house ad" art, an "Ad" mark, a countdown and a close button that
// appears after a few seconds. While it is up the game behind gets no input (the layer blocks
// it) and its sound is paused. It runs on real time, so a frozen game does not stop it.

#include "engine/core/Component.hpp"

#include <functional>
#include <string>

namespace engine {
class Button;
class GameObject;
class Label;
} // namespace engine

namespace sdk::common {
class ModalLayer;
} // namespace sdk::common

namespace sdk::adkit {

/// What an advertisement shows and how long it runs.
struct AdContent {
    bool rewarded = false;   ///< a rewarded advertisement pays only when watched to the end
    double length = 5.0;     ///< seconds it runs
    double closeAfter = 3.0; ///< seconds before the close button appears
    bool testAd = false;     ///< marks the advertisement as a test advertisement
    std::string network;     ///< the serving network's name, shown small at the bottom
};

/// A component on the overlay's own root object in the persistent scene. Main thread only.
class AdOverlay final : public engine::Component {
public:
    /// Name of the layer's object and of its close button (tests and the autoplayer look for them).
    static constexpr const char* ObjectName = "AdOverlay";
    /// Name of the close button's object.
    static constexpr const char* CloseButtonName = "AdCloseButton";

    /// Covers the screen in the persistent scene. `onClosed(watchedToEnd)` runs on the main thread
    /// when the player closes it (inside Close). Answers the overlay, owned by its object: valid until it
    /// is destroyed, so keep a handle.
    static AdOverlay& Open(const AdContent& content, std::function<void(bool watchedToEnd)> onClosed);
    /// The overlay on screen (not yet closed), or null; not owned, do not keep it past the frame.
    static AdOverlay* Showing();
    /// Rasterises the advertisements' art for the window's size on the networks' worker thread, as a
    /// real network downloads its creative while it loads, so the first frame of a show does not
    /// stall: into the renderer's disk cache of rasters where it has one, else as textures. Once per
    /// window size; nothing without a window. Main thread.
    static void PrepareAhead();

    /// Closes the advertisement as the close button (or the back key) does, ignored before the button is
    /// visible: runs `onClosed` once and removes the layer at the end of the frame.
    void Close();
    /// True once the close button is visible: after `closeAfter` real seconds, or at the end.
    bool CloseVisible() const;
    /// True once the advertisement ran to its end (`length` real seconds).
    bool WatchedToEnd() const { return elapsed >= content.length; }
    /// Real seconds until the end (0 once watched).
    double Remaining() const;
    /// What it shows.
    const AdContent& Content() const { return content; }
    /// The close button's object, or null once gone; not owned.
    engine::GameObject* CloseButton() const;

    /// Counts real time, closes on the back key once allowed, and updates the countdown and the button.
    void OnUpdate() override;
    /// Gone without a close (program end): `onClosed` is not called.
    void OnDestroyed() override;

private:
    void Refresh();

    AdContent content;
    std::function<void(bool)> onClosed;
    double elapsed = 0.0;
    bool closed = false;
    engine::Handle<engine::GameObject> closeButton;
    engine::Handle<engine::Label> countdown;
    engine::Handle<common::ModalLayer> layer;
};

} // namespace sdk::adkit
