#pragma once
// The physics library times every step of its own accord (a profile nothing here reads), and reads
// the wall clock a hundred times a frame doing it: in a replay check, that was a sixth of the time.
// This program therefore answers that clock (gettimeofday) itself: exactly as the C library does,
// except in a check, where it answers the coarse clock, the same time to a few milliseconds at next
// to no cost. Nothing a check decides comes from the wall clock: the game runs on the replay's times.

namespace server {

class CheckClock final {
public:
    CheckClock() = delete;

    /// From now on this process's wall clock is the coarse one. For replay checks only.
    static void UseCoarse();
    /// True once UseCoarse was called.
    static bool Coarse();
};

} // namespace server
