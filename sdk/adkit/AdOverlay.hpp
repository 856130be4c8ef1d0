#pragma once
// The advertisement on screen: a full-screen layer above everything the game draws, with the
// stand-in network's own "house ad" art, an "Ad" mark, a countdown and a close button that
// appears after a few seconds. While it is up the game behind gets no input (the layer blocks
// it) and its sound is paused. It runs on real time, so a frozen game does not stop it.

#include "engine/Component.hpp"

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

class AdOverlay final : public engine::Component {
public:
    /// Name of the layer's object and of its close button (tests and the autoplayer look for them).
    static constexpr const char* ObjectName = "AdOverlay";
    static constexpr const char* CloseButtonName = "AdCloseButton";

    /// Covers the screen in the persistent scene. `onClosed(watchedToEnd)` runs on the main thread
    /// when the player closes it. Answers the overlay (owned by its object).
    static AdOverlay& Open(const AdContent& content, std::function<void(bool watchedToEnd)> onClosed);
    /// The overlay on screen, or null.
    static AdOverlay* Showing();
    /// Rasterises the advertisements' art for the window's size on the networks' worker thread, as a
    /// real network downloads its creative while it loads, so the first frame of a show does not
    /// stall: into the renderer's disk cache of rasters where it has one, else as textures. Once per
    /// window size; nothing without a window. Main thread.
    static void PrepareAhead();

    /// Closes the advertisement as the close button does (ignored before the button is visible).
    void Close();
    /// True once the close button is visible.
    bool CloseVisible() const;
    /// True once the advertisement ran to its end.
    bool WatchedToEnd() const { return elapsed >= content.length; }
    /// Seconds until the end (0 once watched).
    double Remaining() const;
    const AdContent& Content() const { return content; }
    /// The close button's object.
    engine::GameObject* CloseButton() const;

    void OnUpdate() override;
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
