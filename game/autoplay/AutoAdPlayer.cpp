#include "game/autoplay/AutoAdPlayer.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Time.hpp"
#include "engine/input/Input.hpp"
#include "game/ObjectNames.hpp"
#include "game/flow/GameManager.hpp"
#include "game/flow/GameOverPanel.hpp"
#include "sdk/adkit/AdOverlay.hpp"

#include <string_view>

namespace game {

namespace {
constexpr double ThinkSeconds = 1.2; // how long a person looks at the offer before answering
constexpr double CloseDelay = 0.4;   // how long after the close button shows the player reacts

engine::GameObject* Child(engine::GameObject& parent, std::string_view name) {
    for (engine::Transform* t : parent.GetTransform().Children()) {
        if (t->Object().name == name && t->Object().ActiveInHierarchy()) {
            return &t->Object();
        }
    }
    return nullptr;
}

void Click(engine::GameObject& control) {
    engine::Engine::Current().GetInput().ClickControl(control);
}
} // namespace

bool AutoAdPlayer::Step() {
    const GameManager* gm = GameManager::Instance();
    const bool over = gm != nullptr && gm->GameState() == GameManager::GAMEOVER;
    if (over && !wasOver) {
        offerAnswered = false;
        offerSeenAt = -1.0;
        rewardWatched = false;
    }
    if (!over && wasOver && rewardWatched && gm != nullptr && gm->GameState() == GameManager::INGAME) {
        ++continues; // the run went on with a life given back
        rewardWatched = false;
    }
    wasOver = over;
    if (OnAdvertisement()) {
        return true;
    }
    return over && OnOffer();
}

bool AutoAdPlayer::OnAdvertisement() {
    sdk::adkit::AdOverlay* ad = sdk::adkit::AdOverlay::Showing();
    if (ad == nullptr) {
        currentAd.Reset();
        return false;
    }
    const double now = engine::Time::RealTime();
    if (currentAd.Get() != ad) {
        currentAd = ad;
        if (ad->Content().rewarded) {
            ++rewarded;
            watchToEnd = rewarded % 4 != 0; // one in four is closed early
        } else {
            ++interstitials;
        }
        closeAt = -1.0;
    }
    const bool done = !ad->Content().rewarded || !watchToEnd || ad->WatchedToEnd();
    if (ad->CloseVisible() && done) {
        if (closeAt < 0.0) {
            closeAt = now + CloseDelay;
        } else if (now >= closeAt) {
            if (ad->Content().rewarded && ad->WatchedToEnd()) {
                rewardWatched = true;
            }
            if (engine::GameObject* close = ad->CloseButton()) {
                Click(*close);
            }
        }
    }
    return true;
}

bool AutoAdPlayer::OnOffer() {
    GameOverPanel* panel = GameOverPanel::Instance.Get();
    engine::GameObject* offer = panel != nullptr ? panel->WatchAdPanel.Get() : nullptr;
    if (offerAnswered || offer == nullptr || !offer->ActiveInHierarchy()) {
        return false;
    }
    const double now = engine::Time::RealTime();
    if (offerSeenAt < 0.0) {
        offerSeenAt = now;
        ++offers;
    }
    if (now - offerSeenAt < ThinkSeconds) {
        return true;
    }
    offerAnswered = true;
    const bool watch = offers % 3 != 0; // one offer in three is declined
    if (engine::GameObject* button = Child(*offer, watch ? ui::WatchButton : ui::NoThanksButton)) {
        Click(*button);
    }
    return true;
}

std::string AutoAdPlayer::SummaryPart() const {
    return ", interstitials " + std::to_string(interstitials) + ", rewarded " + std::to_string(rewarded) +
           ", continues " + std::to_string(continues);
}

} // namespace game
