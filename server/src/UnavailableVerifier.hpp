#pragma once

#include "RunVerifier.hpp"

namespace server {

/// The verifier of a build that cannot play replays back: refuses every run, so no score is ever
/// recorded unchecked.
class UnavailableVerifier final : public RunVerifier {
public:
    static constexpr const char* Reason = "replay checks are not available in this build";
    Verdict Verify(std::string_view replay, const VerifyLimits& limits) const override;
};

} // namespace server
