#pragma once
// How the games service behaves: how long the stand-in's answers take, how often a call fails, how
// long the client waits for an answer before it reports a failure, and the address of a Cratefall
// server to use instead of the stand-in. Read from a settings text such as "latency=0.3,fail=0" or
// "url=http://127.0.0.1:8080" (the --services flag) or from services.cfg in the data folder.

#include <cstdint>
#include <string>
#include <string_view>

namespace sdk::gameservice {

/// A value: copy it freely. Times are real seconds on engine::Clock, not game time.
struct ServiceSettings {
    double latency = 0.3;  ///< seconds from a request to the service's answer
    double fail = 0.0;     ///< chance 0..1 that a call fails (sign-in, report, load)
    double timeout = 20.0; ///< seconds the client waits for an answer before it reports failure
    uint64_t seed = 1;     ///< seed of the failure draws
    std::string url;       ///< "http://HOST[:PORT]" of a Cratefall server; empty: the stand-in

    /// Applies "key=value" items separated by commas or line breaks; '#' starts a comment.
    /// Keys: latency, fail, timeout, seed, url. Throws std::invalid_argument naming the bad item; nothing
    /// is changed then.
    void Apply(std::string_view text);
    /// Applies the file when it exists; answers false (and leaves the settings) when it is bad.
    bool ApplyFile(const std::string& path, std::string& error);
    /// The keys and their meaning, for --help.
    static const char* Help();
    /// `url` when it is a server address this client can use (http or https, a host, an optional
    /// port, nothing after it but an optional '/'), without the trailing '/'; empty otherwise.
    static std::string CleanUrl(std::string_view url);
};

} // namespace sdk::gameservice
