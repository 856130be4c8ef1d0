#include "engine/platform/Haptics.hpp"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

void Haptics::Vibrate(int milliseconds) {
    milliseconds = std::clamp(milliseconds, 1, 400);
#ifdef __EMSCRIPTEN__
    // Browsers without the call (or that refuse it before the first touch) simply do nothing.
    EM_ASM(
        {
            if (navigator.vibrate) {
                try {
                    navigator.vibrate($0);
                } catch (e) {
                }
            }
        },
        milliseconds);
#else
    (void)milliseconds;
#endif
}

} // namespace engine
