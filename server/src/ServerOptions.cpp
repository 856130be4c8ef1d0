/*
 * Turns the command line into a ServerOptions. Parse looks each flag up in a table of setters,
 * which convert the text and write straight into the options being built. The first bad argument
 * ends parsing with a message in `error` and no options, so half-applied values never reach the
 * caller.
 */
#include "ServerOptions.hpp"

#include <arpa/inet.h>
#include <charconv>
#include <functional>
#include <map>

namespace server {

namespace {
// Converts the whole of `text`: trailing characters, as in "80x", make it fail, and so does a
// number too large for T. `out` is written only on success, so a default survives a failed
// conversion.
template <typename T> bool Number(const std::string& text, T& out, T least, T most) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < least || value > most) {
        return false;
    }
    out = value;
    return true;
}

// Splits at the last colon and takes a dotted IPv4 address only, so "localhost:8080" and ":8080"
// are both refused. Port 0 is allowed.
bool ParseListen(const std::string& text, ServerOptions& o) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string host = text.substr(0, colon);
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        return false;
    }
    o.host = host;
    return Number(text.substr(colon + 1), o.port, 0, 65535);
}
} // namespace

// The defaults quoted here are typed by hand and repeat those in ServerLimits, for example 524288
// for 512 * 1024, so change both together.
const char* ServerOptions::Usage() {
    return "usage: cratefall-server --db sqlite:FILE|postgresql://... [--listen 127.0.0.1:PORT] [options]\n"
           "  --listen ADDRESS:PORT     IPv4 address and port to serve on (default 127.0.0.1:8080; port 0 "
           "picks one)\n"
           "  --db URL                  sqlite:FILE, or postgresql://USER@HOST:PORT/DATABASE\n"
           "  --allow-origin ORIGIN     let the browser game served from ORIGIN call the API (CORS)\n"
           "  --behind-proxy            take the client address from X-Forwarded-For (only behind a proxy)\n"
           "  --verify-workers N        threads that play replays back (default 2)\n"
           "  --verify-queue N          runs that may wait for a check (default 64)\n"
           "  --verify-memory-mb N      memory one check may take beyond the program's own (default 512)\n"
           "  --max-replay-bytes N      largest replay accepted (default 524288)\n"
           "  --max-run-seconds N       longest run accepted, in game seconds (default 3600)\n"
           "  --address-rate N          requests per second per address (default 200)\n"
           "  --submit-per-minute N     runs per minute per account (default 30)\n"
           "  --help                    this text\n";
}

// Arguments are handled left to right, so a repeated option keeps its last value. `error` is set
// only when nullopt is returned.
std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    ServerOptions o;
    ServerLimits& l = o.limits;
    using Setter = std::function<bool(const std::string&)>;
    // The setters capture `o` and `l` by reference and are valid only during this call. Each
    // returns false to reject its value.
    const std::map<std::string, Setter> valued{
        {"--listen", [&](const std::string& v) { return ParseListen(v, o); }},
        {"--db",
         [&](const std::string& v) {
             o.database = v;
             return !v.empty();
         }},
        {"--allow-origin",
         [&](const std::string& v) {
             o.allowOrigin = v;
             return v.starts_with("https://") || v.starts_with("http://");
         }},
        {"--verify-workers",
         [&](const std::string& v) { return Number<size_t>(v, l.verifyWorkers, 1, 256); }},
        {"--verify-queue", [&](const std::string& v) { return Number<size_t>(v, l.verifyQueue, 1, 100000); }},
        {"--verify-memory-mb",
         [&](const std::string& v) {
             uint64_t megabytes = 0;
             const bool ok = Number<uint64_t>(v, megabytes, 64, 65536);
             // Megabytes to bytes: 64 becomes 67108864. The upper bound of 65536 gives 2^36, which
             // needs the 64-bit type.
             l.verifyMemoryBytes = megabytes << 20;
             return ok;
         }},
        {"--max-replay-bytes",
         [&](const std::string& v) { return Number<size_t>(v, l.maxReplayBytes, 64, size_t{64} << 20); }},
        {"--max-run-seconds",
         [&](const std::string& v) { return Number<double>(v, l.maxRunSeconds, 1.0, 86400.0); }},
        {"--address-rate",
         [&](const std::string& v) {
             const bool ok = Number<double>(v, l.addressRate, 0.01, 1e6);
             // The burst follows the rate at the same two-to-one ratio as the defaults: a rate of
             // 50 allows a burst of 100.
             l.addressBurst = 2 * l.addressRate;
             return ok;
         }},
        {"--submit-per-minute",
         [&](const std::string& v) { return Number<double>(v, l.submitPerMinute, 0.01, 1e6); }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // Accepts "--flag=value" as well as "--flag value". Splitting at the first '=' keeps later
        // ones in the value, as in a database URL with parameters.
        if (const size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        if (flag == "--help" || flag == "-h") {
            o.help = true;
            // Parsing goes on after --help, so a wrong option later in the line is still reported.
            continue;
        }
        if (flag == "--behind-proxy") {
            o.behindProxy = true;
            continue;
        }
        const auto it = valued.find(flag);
        if (it == valued.end()) {
            error = "unknown option " + flag + " (see --help)";
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value (see --help)";
                return std::nullopt;
            }
            // The next argument is taken as the value whatever it looks like, even if it starts
            // with dashes, and the loop then skips it.
            value = args[++i];
        }
        if (!it->second(*value)) {
            error = "bad value for " + flag + ": " + *value +
                    (flag == "--listen" ? " (expected ADDRESS:PORT)" : "");
            return std::nullopt;
        }
    }
    // Checked after the loop because --db may stand anywhere; a request for help is accepted
    // without it.
    if (!o.help && o.database.empty()) {
        error = "--db is required: sqlite:FILE or postgresql://...";
        return std::nullopt;
    }
    return o;
}

} // namespace server
