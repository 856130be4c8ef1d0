#pragma once
// The verifier the server runs with: each replay is played back in a process of its own, because the
// engine and the game keep process-wide state and cannot play two runs in one process at once. The
// process is a fresh fork of a child of the server's program that did nothing but start (see
// CheckForks), one such child per worker, kept between checks. A check that overruns the deadline
// is killed; one that crashes, runs out of memory or answers anything but a verdict line fails.

#include "RunVerifier.hpp"
#include "ServerLimits.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class CheckForks;

class ChildVerifier final : public RunVerifier {
public:
    static constexpr const char* TimedOut = VerifyTimedOut;
    static constexpr const char* Failed = "the replay check failed";
    static constexpr const char* Unavailable = VerifyUnavailable;

    /// What a check may map on top of the program itself, unless told otherwise.
    static constexpr uint64_t DefaultMemoryBytes = ServerLimits{}.verifyMemoryBytes;

    /// `program`: the executable started as `program --verify-forks`; each check may map at most
    /// `memoryBytes` of address space beyond what the program holds at its start (0: no limit).
    explicit ChildVerifier(std::string program, uint64_t memoryBytes = DefaultMemoryBytes);
    ~ChildVerifier() override;
    ChildVerifier(const ChildVerifier&) = delete;
    ChildVerifier& operator=(const ChildVerifier&) = delete;
    /// This process's own executable, resolved now (so a later replacement of the file on disk does
    /// not change what is run); empty when it cannot be found.
    static std::string OwnProgram();

    Verdict Verify(std::string_view replay, const VerifyLimits& limits) const override;

    /// What of `environment` (NAME=VALUE entries) a child gets: where the game's assets and font are,
    /// SDL's drivers and the sanitizers' options. Nothing else, so no secret of the server's (a
    /// database password in PGPASSWORD) reaches a process that plays files from anyone.
    static std::vector<std::string> ChildEnvironment(const std::vector<std::string>& environment);

private:
    std::unique_ptr<CheckForks> TakeForks() const;
    void GiveBack(std::unique_ptr<CheckForks> forks) const;

    std::string program;
    uint64_t memoryBytes;
    std::vector<std::string> environment;
    mutable std::mutex mutex;
    mutable std::vector<std::unique_ptr<CheckForks>> idle; // forking children no check uses now
};

} // namespace server
