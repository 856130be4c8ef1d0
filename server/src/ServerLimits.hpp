#pragma once
// Everything outside input can make the server spend is bounded here, in one place, so the defaults can
// be read (and documented) together.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace server {

/// Limits on what one request, one run and one client may cost. Plain values; copy freely.
struct ServerLimits final {
    /// Largest body of a JSON request, in bytes.
    size_t maxRequestBytes = 16 * 1024;
    /// Largest replay file a run may carry, in bytes.
    size_t maxReplayBytes = 512 * 1024;
    /// Longest run, in seconds of game time, that is played back.
    double maxRunSeconds = 3600.0;
    /// Longest time a client may take to send a request or read a response.
    std::chrono::milliseconds requestTimeout{10'000};
    /// Longest time one verification may take, queue wait included.
    std::chrono::milliseconds verifyTimeout{20'000};
    /// Connections served at once (threads); more wait for one to close. An idle kept-alive
    /// connection holds its thread for at most the keep-alive time.
    size_t connectionThreads = 64;
    /// How long an idle kept-alive connection stays open.
    std::chrono::seconds keepAlive{5};
    /// Verification workers (threads); runs beyond them wait in the queue.
    size_t verifyWorkers = 2;
    /// Address space one check may map on top of the program's own; past it the check fails (a
    /// refusal, never a pass). A three-minute run needs well under a tenth of it.
    uint64_t verifyMemoryBytes = uint64_t{512} << 20;
    /// Runs that may wait for a worker; one more is refused with 503.
    size_t verifyQueue = 64;
    /// Requests per second one address may make, and the burst it may spend at once.
    double addressRate = 200.0;
    double addressBurst = 400.0;
    /// Accounts one address may register per minute, and the burst.
    double registerPerMinute = 10.0;
    double registerBurst = 20.0;
    /// Runs and achievement unlocks one account may submit per minute, and the burst.
    double submitPerMinute = 30.0;
    double submitBurst = 10.0;
    /// Renames one account may make per hour, and the burst: a name is shown to everyone, so changing
    /// it often is a way to spam the boards.
    double renamePerHour = 6.0;
    double renameBurst = 3.0;
    /// Most entries a board page returns.
    size_t maxBoardEntries = 100;
    /// Most rows above and below the player on the page around them.
    size_t maxAroundSpan = 25;
};

} // namespace server
