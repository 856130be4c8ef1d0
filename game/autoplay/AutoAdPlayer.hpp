#pragma once
// The built-in player's dealings with advertisements, as a person would have them: it answers the
// continue offer (watching most times, declining now and then), watches a rewarded advertisement
// to the end or closes it early, and closes interstitials once their close button shows. It only
// uses the controls on screen.

#include "engine/core/Handle.hpp"

#include <string>

namespace engine {
class Component;
}

namespace game {

class AutoAdPlayer final {
public:
    /// Call once per frame before playing. True while an advertisement or the offer has the
    /// player's attention (the rest of the player waits).
    bool Step();

    int interstitials = 0; ///< interstitials seen
    int rewarded = 0;      ///< rewarded advertisements seen
    int continues = 0;     ///< runs that went on after a rewarded advertisement

    /// ", interstitials N, rewarded N, continues N" for the summary line.
    std::string SummaryPart() const;

private:
    bool OnAdvertisement();
    bool OnOffer();

    engine::Handle<engine::Component> currentAd; // the advertisement on screen when last seen
    bool watchToEnd = true;
    double closeAt = 0.0;       // real time at which to close the advertisement
    bool wasOver = false;       // the game was over in the last frame
    bool offerAnswered = false; // this game over's offer has been answered
    double offerSeenAt = -1.0;
    int offers = 0;
    bool rewardWatched = false; // a rewarded advertisement was watched to its end since the game over
};

} // namespace game
