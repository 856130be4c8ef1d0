#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Math.hpp"

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

/// Little pictures (coins when gold is paid, stars for a celebration) that fly out of a point of the
/// interface, spin and fall away. It lives on a stretched UI object drawn over the rest of its
/// canvas. Purely for the eye: it runs on real time (the game's time stands still at a game over),
/// draws no random numbers and touches nothing a run is made of.
class CoinBurst final : public engine::Component {
public:
    /// The burst of the scene created last, or null once that scene is gone.
    static inline engine::Handle<CoinBurst> Instance;

    /// Sets `Instance`.
    void OnCreated() override;
    /// Moves, fades and in the end removes the pieces in flight.
    void OnUpdate() override;
    /// Sends `count` pieces of `art` out of `at` (reference pixels from the canvas centre, y up).
    void Burst(engine::Vec2 at, int count, const std::string& art = "art/coin.svg");
    /// Sends them out of the centre of the interface element `from` (nothing when it has none).
    void BurstFrom(const engine::GameObject& from, int count, const std::string& art = "art/coin.svg");
    /// Pieces still in flight.
    size_t InFlight() const { return pieces.size(); }

    float lifeSeconds = 0.9f; ///< how long a piece flies before it is gone
    float gravity = 1500.0f;  ///< reference pixels per second², downwards

private:
    struct Piece {
        engine::Handle<engine::GameObject> object;
        engine::Vec2 velocity;
        float age = 0.0f;
        float spin = 0.0f;
    };
    std::vector<Piece> pieces;
    int bursts = 0;
};

} // namespace game
