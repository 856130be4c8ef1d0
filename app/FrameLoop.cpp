#include "app/FrameLoop.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <memory>

namespace app {

#ifdef __EMSCRIPTEN__
namespace {
// A run paced by nothing (headless, simulated) takes the frames that fit in a slice of an animation
// frame, then lets the page go on; one frame per animation frame would hold it to the screen's rate.
constexpr double FastSliceMilliseconds = 12.0;

void BrowserFrame(void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    const double until = loop->wait ? 0.0 : emscripten_get_now() + FastSliceMilliseconds;
    do {
        if (!loop->frame()) {
            emscripten_cancel_main_loop();
            loop->done();
            delete loop;
            return;
        }
    } while (emscripten_get_now() < until);
}
} // namespace

void RunFrames(FrameLoop loop) {
    // Paced by the browser's animation frames; the last argument unwinds main instead of returning.
    emscripten_set_main_loop_arg(BrowserFrame, new FrameLoop(std::move(loop)), 0, 1);
}
#else
void RunFrames(FrameLoop loop) {
    while (loop.frame()) {
        if (loop.wait) {
            loop.wait();
        }
    }
    loop.done();
}
#endif

} // namespace app
