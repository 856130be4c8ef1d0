#include "CheckClock.hpp"

#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace server {

namespace {
std::atomic<bool> coarse{false};
} // namespace

void CheckClock::UseCoarse() {
    coarse.store(true);
}

bool CheckClock::Coarse() {
    return coarse.load(std::memory_order_relaxed);
}

} // namespace server

// Takes the place of the C library's for the whole program (the physics library's calls included).
extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict tz) noexcept {
    timespec now{};
    if (clock_gettime(server::CheckClock::Coarse() ? CLOCK_REALTIME_COARSE : CLOCK_REALTIME, &now) != 0) {
        return -1;
    }
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = static_cast<suseconds_t>(now.tv_nsec / 1000);
    if (tz != nullptr) {
        std::memset(tz, 0, sizeof(struct timezone)); // obsolete: always no zone, as the C library does
    }
    return 0;
}
