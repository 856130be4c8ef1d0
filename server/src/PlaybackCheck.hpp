#pragma once
// The check itself, as the verification child process runs it: the replay file decoded, its header
// matched against the game's levels and roster, its length against the limit, then played back
// headless in the game's own simulation. The engine and the game keep process-wide state, so this
// runs once per process: the server starts itself for each run (see ChildVerifier).

#include "RunVerifier.hpp"
#include "game/replay/ReplayData.hpp"

#include <span>
#include <string>

namespace server {

class PlaybackCheck final {
public:
    PlaybackCheck() = delete;

    /// The refusal for an edited score: the playback ran every frame, but to another score.
    static constexpr const char* WrongScore = "the recorded score is not what the run scores";
    static constexpr const char* TooManyFrames = "the replay has more frames than its length allows";
    /// Frames a run may hold per second of its length (the game paces itself to 60), and beyond that.
    static constexpr double MaxFramesPerSecond = 250.0;
    static constexpr double SpareFrames = 600.0;

    /// Checks and plays back one replay file. Never throws for bad input. Once per process.
    static Verdict Check(std::span<const uint8_t> file, double maxRunSeconds);
    /// What identifies the play whatever its file's encoding: SHA-256 (hex) of what the playback
    /// depends on: the level, the character, the first-run flag, the random state and clocks at the
    /// start, the frame times and the events (controls by their path).
    static std::string Fingerprint(const game::ReplayData& replay);
    /// Seconds the run's frames counted.
    static double RunSeconds(const game::ReplayData& replay);

    /// The hidden `--verify-one SECONDS [MEGABYTES]` mode: the replay on standard input, one line of
    /// JSON verdict on standard output (see VerdictLine). Answers the exit status.
    static int ServeOne(const char* maxRunSeconds, const char* memoryMegabytes);
    /// The same, with the values read: at most `memoryBytes` of address space on top of what the
    /// process holds now (0: no limit), set before the replay is read.
    static int Serve(double maxRunSeconds, uint64_t memoryBytes);
    /// The refusal of a check that ran out of its memory.
    static constexpr const char* OutOfMemory = "the replay check ran out of memory";
    /// The refusal of a check whose playback hit an error on the way.
    static constexpr const char* PlaybackFailed = "the replay check failed: the playback hit an error";
    /// True once an allocation failed in this process since Serve set it up.
    static bool OutOfMemoryYet();
    /// Caps this process's address space at what it holds now plus `bytes`; false when it cannot.
    static bool LimitMemory(uint64_t bytes);
};

} // namespace server
