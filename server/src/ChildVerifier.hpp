#pragma once
// The verifier the server runs with: each replay is played back in a child process of its own (the
// server's program in its hidden `--verify-one` mode), because the engine and the game keep
// process-wide state and cannot play two runs in one process at once. A child that overruns the
// deadline is killed; one that crashes or answers anything but a verdict line fails the check.

#include "RunVerifier.hpp"

#include <string>
#include <vector>

namespace server {

class ChildVerifier final : public RunVerifier {
public:
    static constexpr const char* TimedOut = VerifyTimedOut;
    static constexpr const char* Failed = "the replay check failed";

    /// `program`: the executable started as `program --verify-one SECONDS`.
    explicit ChildVerifier(std::string program);
    /// This process's own executable, resolved now (so a later replacement of the file on disk does
    /// not change what is run); empty when it cannot be found.
    static std::string OwnProgram();

    Verdict Verify(std::string_view replay, const VerifyLimits& limits) const override;

    /// What of `environment` (NAME=VALUE entries) a child gets: where the game's assets and font are,
    /// SDL's drivers and the sanitizers' options. Nothing else, so no secret of the server's (a
    /// database password in PGPASSWORD) reaches a process that plays files from anyone.
    static std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment);

private:
    std::string program;
    std::vector<std::string> environment;
};

} // namespace server
