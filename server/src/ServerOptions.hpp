#pragma once

#include "ServerLimits.hpp"

#include <optional>
#include <string>
#include <vector>

namespace server {

/// The command line of cratefall-server.
struct ServerOptions final {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database;
    bool behindProxy = false;
    std::string allowOrigin;
    bool help = false;
    ServerLimits limits;

    /// Parses `args` (without the program name). On a bad flag or value returns nullopt and sets
    /// `error` to one line that says what was wrong.
    static std::optional<ServerOptions> Parse(const std::vector<std::string>& args, std::string& error);
    /// The --help text.
    static const char* Usage();
};

} // namespace server
