#pragma once
// Runs one hook, handler or routine step so that an escaping error ends that call only:
// one line goes to stderr and the frame goes on.

#include "engine/Engine.hpp"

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
