#pragma once
#ifndef CRATEFALL_ENGINE_INTERNALS
#error                                                                                                       \
    "engine/src/render/CacheEviction.hpp is internal to the engine; include a public header under engine/include/engine/ instead"
#endif
// How the renderer's caches make room: the older half of the entries goes, except what this frame
// uses. Cheap, and rare once a scene's pictures are made.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

/// Drops the older half of `map` (entries with a `lastUsed` frame number), calling `free` on each
/// value that goes; entries used in `frame` stay.
template <class Map, class Free> void EvictOlderHalf(Map& map, unsigned long long frame, Free free) {
    if (map.empty()) {
        return;
    }
    std::vector<unsigned long long> ages;
    ages.reserve(map.size());
    for (auto& [k, v] : map) {
        ages.push_back(v.lastUsed);
    }
    std::nth_element(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2), ages.end());
    const unsigned long long cut = ages[ages.size() / 2];
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.lastUsed <= cut && it->second.lastUsed != frame) {
            free(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
