#pragma once
// Who drives the frames. On the desktop a plain loop does; in a browser the page has to get control
// back after every frame, so the browser's animation frames call in instead. This is the one place
// where the two builds differ.

#include <functional>

namespace app {

struct FrameLoop {
    std::function<bool()> frame; ///< runs one frame; false ends the run
    std::function<void()> wait;  ///< sleeps what is left of the frame; empty: as fast as possible
    std::function<void()> done;  ///< once, after the last frame
};

/// Runs frames until `frame` answers false, then `done`. On the desktop this returns after `done`;
/// in a browser it never returns (the page goes on), so whatever the functions use must live on the heap.
void RunFrames(FrameLoop loop);

} // namespace app
