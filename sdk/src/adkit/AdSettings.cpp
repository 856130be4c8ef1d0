/*
 * Turns settings text into the behaviour of two ad networks. Items come from the shared settings
 * parser to ApplyItem, which picks the network by prefix, and go on to Set, which checks the range
 * and stores one field. Unknown keys and numbers out of range end the run with an exception; Apply
 * works on a copy, so a refused text changes nothing.
 */
#include "sdk/adkit/AdSettings.hpp"

#include "common/SettingsText.hpp"

#include <stdexcept>

namespace sdk::adkit {

namespace {
constexpr std::string_view What = "ad setting";

double Number(std::string_view item, std::string_view value, double lo, double hi) {
    return common::SettingNumber(What, item, value, lo, hi);
}

// Splits at '+' and drops blank names: "a+ b++c" gives a, b and c. An empty value gives an empty
// list, which clears the placements.
std::vector<std::string> Names(std::string_view value) {
    std::vector<std::string> out;
    while (!value.empty()) {
        const size_t plus = value.find('+');
        // Without a '+' the count is npos, so substr takes the whole rest and the last name needs
        // no branch of its own.
        const std::string_view name = common::TrimBlanks(value.substr(0, plus));
        if (!name.empty()) {
            out.emplace_back(name);
        }
        value = plus == std::string_view::npos ? std::string_view{} : value.substr(plus + 1);
    }
    return out;
}

void Set(NetworkBehaviour& b, std::string_view item, std::string_view key, std::string_view value) {
    constexpr double Day = 86400.0;
    if (key == "fill") {
        b.fill = Number(item, value, 0.0, 1.0);
    } else if (key == "latency") {
        b.latency = Number(item, value, 0.0, Day);
    } else if (key == "fail-load") {
        b.failLoad = Number(item, value, 0.0, 1.0);
    } else if (key == "fail-show") {
        b.failShow = Number(item, value, 0.0, 1.0);
    } else if (key == "ready-again") {
        b.readyAgain = Number(item, value, 0.0, Day);
    } else if (key == "close-after") {
        b.closeAfter = Number(item, value, 0.0, 3600.0);
    } else if (key == "length") {
        b.length = Number(item, value, 0.0, 3600.0);
    } else if (key == "rewarded-length") {
        b.rewardedLength = Number(item, value, 0.0, 3600.0);
    } else if (key == "placements") {
        b.placements = Names(value);
    } else {
        throw std::invalid_argument("unknown ad setting \"" + std::string(item) + "\"");
    }
}

// A key without a prefix goes to both networks. The seed belongs to neither, so "primary.seed=1"
// reaches Set as "seed" and is refused there.
void ApplyItem(AdSettings& s, std::string_view item, std::string_view key, std::string_view value) {
    if (key == "seed") {
        // The upper bound is 2^53, up to which a double holds every whole number exactly. The cast
        // drops a fraction: 7.9 becomes 7.
        s.seed = static_cast<uint64_t>(Number(item, value, 0.0, 9007199254740992.0));
        return;
    }
    if (key.starts_with("primary.")) {
        // 8 is the length of "primary."; likewise 10 below for "secondary.". Change the number
        // together with the prefix.
        Set(s.primary, item, key.substr(8), value);
    } else if (key.starts_with("secondary.")) {
        Set(s.secondary, item, key.substr(10), value);
    } else {
        Set(s.primary, item, key, value);
        Set(s.secondary, item, key, value);
    }
}
} // namespace

AdSettings AdSettings::PlayDefaults() {
    AdSettings s;
    s.primary.fill = 0.85;
    s.primary.latency = 1.5;
    s.primary.failShow = 0.02;
    s.secondary.fill = 0.9;
    s.secondary.latency = 2.0;
    s.secondary.failShow = 0.02;
    s.secondary.readyAgain = 30.0;
    return s;
}

// Items apply in order and later ones win: "fill=0.2,primary.fill=0.7" leaves primary at 0.7 and
// secondary at 0.2, while the reverse order leaves both at 0.2.
void AdSettings::Apply(std::string_view text) {
    AdSettings changed = *this;
    common::ForEachSetting(text, What,
                           [&changed](std::string_view item, std::string_view key, std::string_view value) {
                               ApplyItem(changed, item, key, value);
                           });
    *this = changed;
}

bool AdSettings::ApplyFile(const std::string& path, std::string& error) {
    return common::ApplySettingsFile(path, error, [this](std::string_view text) { Apply(text); });
}

const char* AdSettings::Help() {
    return "Ad networks' behaviour as key=value items separated by commas: fill (0..1), latency (s), "
           "fail-load (0..1), fail-show (0..1), ready-again (s), close-after (s), length (s), "
           "rewarded-length (s), placements (a+b, loaded at start), seed; prefix primary. or secondary. "
           "for one network. Also read from ads.cfg in the data folder";
}

AdSettings& AdSettings::Current() {
    // Built on the first call from the type's own initial values, not from PlayDefaults.
    static AdSettings current;
    return current;
}

} // namespace sdk::adkit
