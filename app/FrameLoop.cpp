#include "app/FrameLoop.hpp"

#ifdef __EMSCRIPTEN__
#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Scene.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/UiElement.hpp"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>
#endif

#include <memory>

#ifdef __EMSCRIPTEN__
// For the page (and the browser check): every button of the loaded scenes, shown or hidden, as JSON
// [{"name", "shown", "w", "h"}] with its size in the canvas's pixels. The page divides by its pixel
// ratio to get CSS pixels, the unit a fingertip's size is given in. Kept next to the browser's frame
// loop so that it is linked whenever the program is.
extern "C" EMSCRIPTEN_KEEPALIVE const char* cratefall_controls() {
    static std::string out;
    out = "[";
    engine::Engine& e = engine::Engine::Current();
    for (const engine::ButtonSize& button :
         engine::PressableButtons(e.GetRenderer().Width(), e.GetRenderer().Height())) {
        const engine::GameObject* o = button.object;
        const engine::Vec2 size = button.size;
        std::string name;
        for (const char c : o->name) {
            if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) {
                name += c;
            }
        }
        char line[64];
        std::snprintf(line, sizeof line, "\",\"shown\":%s,\"w\":%.1f,\"h\":%.1f}",
                      o->ActiveInHierarchy() ? "true" : "false", size.x, size.y);
        out += (out.size() > 1 ? ",{\"name\":\"" : "{\"name\":\"") + name + line;
    }
    out += "]";
    return out.c_str();
}
#endif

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
