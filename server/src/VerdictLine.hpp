#pragma once
// The verdict as the verification child hands it to the server: one line of JSON.

#include "RunVerifier.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace server {

class VerdictLine final {
public:
    VerdictLine() = delete;

    /// The verdict as one line of JSON, newline included.
    static std::string Write(const Verdict& verdict);
    /// The verdict in `text` (one line of JSON with every field of the right type); nullopt for
    /// anything else, which the server takes as a failed check.
    static std::optional<Verdict> Read(std::string_view text);
};

} // namespace server
