#include "app/FrameLoop.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <memory>

namespace app {

#ifdef __EMSCRIPTEN__
namespace {
void BrowserFrame(void* arg) {
    auto* loop = static_cast<FrameLoop*>(arg);
    if (!loop->frame()) {
        emscripten_cancel_main_loop();
        loop->done();
        delete loop;
    }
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
