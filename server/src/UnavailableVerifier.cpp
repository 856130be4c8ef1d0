/*
 * Answers every replay with the same refusal, without reading it.
 */
#include "UnavailableVerifier.hpp"

namespace server {

Verdict UnavailableVerifier::Verify(std::string_view, const VerifyLimits&) const {
    return Verdict::Refused(Reason);
}

} // namespace server
