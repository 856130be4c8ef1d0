#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

/// Interstitial counts per ad network, stored as record text under the preferences key "AdImpressions".
/// The field names are misspelt on purpose: they are the element names of records already stored.
struct AdImpressions {
    /// XML element name of the record.
    static constexpr const char* RecordName = "AdImpressions";

    /// Stored local time (engine::Locale::FormatStoredDate) of the primary network's last counted
    /// interstitial.
    std::optional<std::string> GoogleInterstitalDate;
    /// Primary-network interstitials counted in the current window.
    int32_t GoogleInterstitalImpressions = 0;
    /// Stored local time of the secondary network's last counted interstitial.
    std::optional<std::string> VideoInterstiitalDate;
    /// Secondary-network interstitials counted in the current window.
    int32_t TotalVideoInterstitialImpression = 0;

    /// Lists the fields for engine::WriteRecord / engine::ReadRecord, in stored order.
    template <class Visitor> void Fields(Visitor& v) {
        v("GoogleInterstitalDate", GoogleInterstitalDate);
        v("GoogleInterstitalImpressions", GoogleInterstitalImpressions);
        v("VideoInterstiitalDate", VideoInterstiitalDate);
        v("TotalVideoInterstitialImpression", TotalVideoInterstitialImpression);
    }
};

} // namespace game
