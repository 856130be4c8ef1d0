#pragma once
// A full-screen advertisement of the primary network (stand-in) for one ad unit. Create it with
// std::make_shared. After it has been shown it is no longer loaded; load it again (or make a new one)
// for the next.

#include "sdk/primaryads/FullScreenAd.hpp"

#include <string>

namespace sdk::primaryads {

/// An advertisement that pays nothing; the player may close it after the network's close delay.
class InterstitialAd final : public FullScreenAd<InterstitialAd> {
public:
    /// An advertisement for `adUnitId`, not yet loaded.
    explicit InterstitialAd(std::string adUnitId) : FullScreenAd(std::move(adUnitId), false) {}
};

} // namespace sdk::primaryads
