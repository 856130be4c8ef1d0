#pragma once
// A full-screen advertisement of the primary network (stand-in) for one ad unit. Create it with
// std::make_shared. After it has been shown it is no longer loaded; load it again (or make a new one)
// for the next.

#include "sdk/primaryads/FullScreenAd.hpp"

#include <string>

namespace sdk::primaryads {

class InterstitialAd final : public FullScreenAd<InterstitialAd> {
public:
    explicit InterstitialAd(std::string adUnitId) : FullScreenAd(std::move(adUnitId), false) {}
};

} // namespace sdk::primaryads
