/*
 * Turns key=value text into the settings of the games service. Text from a caller and text read
 * from a settings file take the same path through Apply, where an item sets one field and a url
 * goes through CleanUrl first. Changes gather in a copy that replaces the settings only after the
 * last item, so a bad item leaves them as they were.
 */
#include "sdk/gameservice/ServiceSettings.hpp"

#include "common/SettingsText.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace sdk::gameservice {

namespace {
constexpr std::string_view What = "games service setting";
} // namespace

// Keys the text does not name keep their present values, so several calls can build on one
// another. An unknown key or a refused address throws.
void ServiceSettings::Apply(std::string_view text) {
    ServiceSettings changed = *this;
    common::ForEachSetting(
        text, What, [&changed](std::string_view item, std::string_view key, std::string_view value) {
            constexpr double Day = 86400.0;
            if (key == "latency") {
                changed.latency = common::SettingNumber(What, item, value, 0.0, Day);
            } else if (key == "fail") {
                changed.fail = common::SettingNumber(What, item, value, 0.0, 1.0);
            } else if (key == "timeout") {
                changed.timeout = common::SettingNumber(What, item, value, 0.1, Day);
            } else if (key == "seed") {
                // Up to 2^53, which is 9007199254740992, a double holds whole numbers exactly, so
                // the cast loses nothing but a fraction.
                changed.seed =
                    static_cast<uint64_t>(common::SettingNumber(What, item, value, 0.0, 9007199254740992.0));
            } else if (key == "url") {
                if (value.empty()) {
                    changed.url.clear(); // back to the stand-in
                } else if (const std::string clean = CleanUrl(value); !clean.empty()) {
                    changed.url = clean;
                } else {
                    throw std::invalid_argument(
                        "games service setting \"" + std::string(item) +
                        "\" is not a server address: https://HOST[:PORT], or http:// to this machine "
                        "(127.0.0.1 or localhost)");
                }
            } else {
                throw std::invalid_argument("unknown games service setting \"" + std::string(item) + "\"");
            }
        });
    *this = changed;
}

bool ServiceSettings::ApplyFile(const std::string& path, std::string& error) {
    return common::ApplySettingsFile(path, error, [this](std::string_view text) { Apply(text); });
}

const char* ServiceSettings::Help() {
    return "Games service's behaviour as key=value items separated by commas: latency (s, default 0.3), "
           "fail (0..1, default 0), timeout (s the game waits for an answer, default 20), seed, url (a "
           "Cratefall server such as http://127.0.0.1:8080 instead of the built-in stand-in). "
           "Also read from services.cfg in the data folder";
}

std::string ServiceSettings::CleanUrl(std::string_view url) {
    std::string_view rest = url;
    std::string_view scheme;
    for (std::string_view s : {std::string_view("http://"), std::string_view("https://")}) {
        if (rest.starts_with(s)) {
            scheme = s;
        }
    }
    if (scheme.empty()) {
        return {};
    }
    rest.remove_prefix(scheme.size());
    // Drops one slash only: with two at the end, the other stays and fails the host or port check.
    if (rest.ends_with('/')) {
        rest.remove_suffix(1);
    }
    // A host name or an IPv4 address, and a port: nothing that could carry a path, a query, user
    // details or a second request into the address the client connects to.
    const size_t colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || host.size() > 253) {
        return {};
    }
    for (char c : host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            return {};
        }
    }
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        // The order matters: std::stoi is reached only with one to five digits, so it cannot
        // throw. "70000" gets that far and fails on the range.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
            return {};
        }
    }
    // The sign-in token rides on every call: in the clear only to this machine itself.
    const bool loopback =
        host == "localhost" ||
        (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string_view::npos);
    // A name such as "127.example" begins like a loopback address but has letters in it, so it
    // still needs https.
    if (scheme == "http://" && !loopback) {
        return {};
    }
    return std::string(scheme) + std::string(rest);
}

} // namespace sdk::gameservice
