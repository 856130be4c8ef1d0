#include "sdk/gameservice/ServiceSettings.hpp"

#include "common/SettingsText.hpp"

#include <stdexcept>

namespace sdk::gameservice {

namespace {
constexpr std::string_view What = "games service setting";
} // namespace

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
                changed.seed =
                    static_cast<uint64_t>(common::SettingNumber(What, item, value, 0.0, 9007199254740992.0));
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
           "fail (0..1, default 0), timeout (s the game waits for an answer, default 20), seed. "
           "Also read from services.cfg in the data folder";
}

} // namespace sdk::gameservice
