#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/core/SafeCall.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// Runs one hook, handler or routine step so that an escaping error ends that call only:
// one line goes to stderr and the frame goes on.

#include "engine/core/Engine.hpp"

#include <exception>

namespace engine {

/// Calls `call()`; an escaping exception goes to Engine::ReportError with `where` (a short static text).
template <class F> void SafeCall(const char* where, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Engine::ReportError(where, &e);
    } catch (...) {
        Engine::ReportError(where, nullptr);
    }
}

} // namespace engine
