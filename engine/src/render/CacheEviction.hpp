#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/CacheEviction.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// How the renderer's caches make room: by bytes, the entries unused longest first, never what this
// frame uses; and the heap they lived in goes back to the system.

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

/// When `held` + `incoming` bytes would not fit in `budget`, drops entries of `map` (values with a
/// `lastUsed` frame number and a `bytes` size), the least recently used first, until they fit in
/// three quarters of it, so that room is made now and then for many entries rather than for each
/// one. Entries used in `frame` stay. Calls `free` on each value that goes and takes its bytes off
/// `held`. Answers how many went.
template <class Map, class Free>
size_t EvictOldest(Map& map, size_t& held, size_t incoming, size_t budget, unsigned long long frame,
                   Free free) {
    if (held + incoming <= budget) {
        return 0;
    }
    budget -= budget / 4;
    std::vector<typename Map::iterator> old;
    old.reserve(map.size());
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second.lastUsed != frame) {
            old.push_back(it);
        }
    }
    std::sort(old.begin(), old.end(),
              [](const auto& a, const auto& b) { return a->second.lastUsed < b->second.lastUsed; });
    size_t gone = 0;
    for (auto it : old) {
        if (held + incoming <= budget) {
            break;
        }
        held -= std::min(held, it->second.bytes);
        free(it->second);
        map.erase(it);
        ++gone;
    }
    return gone;
}

/// Keeps the pictures made on worker threads in few heaps: each thread's heap of its own would keep
/// the pages of the rasters freed from it.
inline void ShareHeapsWithWorkers() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 2);
    // Big blocks (rasters, pixel buffers) always get pages of their own, which go back to the system
    // as soon as they are freed: left to itself the C library raises this bound after each such free
    // and then carves later pictures out of heaps it keeps.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

/// Gives the free pages at the top of the heaps back to the system, where the C library can: what a
/// cache frees would otherwise stay in the process as resident memory.
inline void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace engine
