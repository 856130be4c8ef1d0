/*
 * Finds out once, by starting and joining an empty thread, whether threads can start, and
 * remembers the answer.
 */
#include "engine/core/Threads.hpp"

#include <system_error>
#include <thread>

namespace engine {

bool Threads::Available() {
    static const bool available = [] {
        try {
            std::thread probe([] {});
            probe.join();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }();
    return available;
}

} // namespace engine
