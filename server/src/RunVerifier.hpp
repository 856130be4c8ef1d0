#pragma once
// The one thing the server needs from the game: play a run's replay back headless and say what came
// out. The score the server records is only ever the one returned here.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

/// The refusal of a check that ran out of time: the run may be fine, so the client is asked to try
/// again later rather than told it does not verify.
inline constexpr const char* VerifyTimedOut = "the replay check took too long";
/// The refusal of a check the server could not run (its own fault, not the run's): try again later.
inline constexpr const char* VerifyUnavailable = "the replay check could not be run; try again shortly";

/// What a verification may spend.
struct VerifyLimits final {
    /// Longest run, in seconds of game time; playback stops and refuses past it.
    double maxRunSeconds = 3600.0;
    /// Wall-clock instant by which the verification must have returned; past it, refuse.
    std::chrono::steady_clock::time_point deadline;
};

/// The result of playing a replay back.
struct Verdict final {
    /// True when the replay played back to the end and its outcome is below.
    bool verified = false;
    /// Why the run was refused (shown to the player); empty when verified.
    std::string reason;
    /// Level index the run was played on.
    int level = 0;
    /// Character index the run was played with.
    int character = 0;
    /// Score the playback computed (never one read from the file).
    int64_t score = 0;
    /// Seconds of game time the run lasted.
    double secondsPlayed = 0.0;
    /// What identifies the play itself (its start, level, character, inputs), so that one play is recorded
    /// once even when its file is re-encoded or renamed. Empty: the file's SHA-256 stands in.
    std::string fingerprint;

    static Verdict Refused(std::string why) {
        Verdict v;
        v.reason = std::move(why);
        return v;
    }
};

/// Plays replays back. Called from several verification workers at once: implementations must be
/// safe to call concurrently and must return by `limits.deadline`.
class RunVerifier {
public:
    virtual ~RunVerifier() = default;
    /// `replay`: the replay file's bytes, at most the configured replay size. Never throws for bad
    /// input: a file that does not verify gives a refused verdict with its reason.
    virtual Verdict Verify(std::string_view replay, const VerifyLimits& limits) const = 0;
};

} // namespace server
