#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/platform/PlatformState.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// The platform services (random numbers, number formatting, the language, network reachability) answer
// through static functions, so their state lives at file scope. An engine that ends puts each back to its
// start-up state, so nothing one engine (or one test) set carries over into the next.

namespace engine::platform {

/// A fresh seed from the system, as at start-up.
void ResetRandom();
/// The fallback locale, as before the first Locale::SetCurrent.
void ResetLocale();
/// English, as before the first Translation::Use.
void ResetTranslation();
/// No forced answer: Network::Current() looks at the interfaces again.
void ResetNetwork();

/// All of the above; the engine's destructor calls it.
inline void ResetAll() {
    ResetRandom();
    ResetLocale();
    ResetTranslation();
    ResetNetwork();
}

} // namespace engine::platform
