#pragma once
// The one singleton accessor every manager uses: a cached weak handle that, when empty,
// finds the first live component of the class in the loaded scenes.

#include "engine/core/Engine.hpp"
#include "engine/core/Handle.hpp"

namespace engine {

/// Per-class accessor; `T` is a Component class. Main thread only.
template <class T> class Singleton {
public:
    /// The live instance, or null when none exists in the loaded scenes. Not owned; do not keep it past
    /// the frame (ask again instead).
    static T* Get() {
        if (T* t = cache.Get(); t != nullptr && !t->IsDestroyed()) {
            return t;
        }
        cache = Engine::Current().template FindFirst<T>();
        return cache.Get();
    }
    /// Replaces the cached instance (null: the next Get searches again).
    static void Set(T* instance) { cache = instance; }

private:
    static inline Handle<T> cache;
};

} // namespace engine
