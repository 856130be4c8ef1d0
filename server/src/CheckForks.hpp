#pragma once
// Starting the server's program for every check costs more than a short run's playback: loading and
// linking its libraries alone takes about as long. So each verification worker keeps one child of
// its own (`cratefall-server --verify-forks`), started once, that has done nothing but start; for
// each replay it forks a copy of itself, which plays that one replay and is gone. Each check thus
// starts from the state a fresh process starts from, without paying for the start.
//
// The forking child is single-threaded, so a fork of it is safe. It kills a check at its deadline
// itself: it is the check's parent, so the check's process id cannot have been reused by then.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace server {

class CheckForks final {
public:
    /// One check as the forking child reports it.
    struct Outcome {
        /// The wait status of the check's process.
        int status = 0;
        /// True when it was killed because its deadline came.
        bool killedAtDeadline = false;
        /// False when no check could be forked (the machine is out of processes or memory).
        bool started = true;
    };

    /// Starts `program --verify-forks` with `environment` (NAME=VALUE entries); null when it cannot be
    /// started.
    static std::unique_ptr<CheckForks> Start(const std::string& program,
                                             const std::vector<std::string>& environment);
    /// Stops the forking child (and with it any check it runs) and waits for it.
    ~CheckForks();
    CheckForks(const CheckForks&) = delete;
    CheckForks& operator=(const CheckForks&) = delete;

    /// Has a copy made that reads the replay from `replayIn` and writes its verdict to `verdictOut`
    /// (both are the caller's to close after), bounded by `maxRunSeconds`, `memoryBytes` and
    /// `deadline`. False when the forking child did not take it.
    bool Begin(int replayIn, int verdictOut, double maxRunSeconds, uint64_t memoryBytes,
               std::chrono::steady_clock::time_point deadline);
    /// Waits until `until` for the check begun last to end; false when the forking child did not
    /// answer by then (it is then no longer usable).
    bool End(std::chrono::steady_clock::time_point until, Outcome& outcome);

    /// The hidden `--verify-forks` mode: serves requests on standard input until it closes. Answers
    /// the exit status.
    static int Serve();

private:
    CheckForks(pid_t pid, int socket) : pid(pid), socket(socket) {}

    pid_t pid;
    int socket;
};

} // namespace server
