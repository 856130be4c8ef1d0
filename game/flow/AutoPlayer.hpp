#pragma once
// A simple built-in player for demos, soak runs and benchmarks. It only touches the game through
// the controls a player has: it presses Play in the menu, holds the move buttons, presses the
// deposit button at the chest and Play Again after a game over.

#include "engine/Component.hpp"
#include "engine/GameObject.hpp"
#include "engine/Handle.hpp"
#include "game/flow/AutoAdPlayer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class AutoPlayer final : public engine::Component {
public:
    /// Singleton accessor.
    static AutoPlayer* Instance();

    bool pressPlay = true;   ///< press Play whenever the main menu shows
    bool steer = true;       ///< play the level (else only press Play)

    void OnStart() override;
    void OnUpdate() override;

    /// What the player did so far.
    struct Summary {
        double secondsPlayed = 0.0;
        int runs = 0;
        int64_t lastScore = 0;
        int64_t bestScore = 0;
        int deposits = 0;
        int livesLost = 0;
        int objectsSpawned = 0;
    };
    const Summary& Stats() const { return stats; }
    /// The one-line summary.
    std::string SummaryLine() const;

private:
    void InMenu();
    void InLevel();
    void Hold(engine::GameObject* button, bool down);
    void CountSpawns();
    float Decide(float x, float topY, float maxSpeed);

    Summary stats;
    AutoAdPlayer adPlayer;  // advertisements and the continue offer
    engine::Handle<engine::GameObject> leftButton;
    engine::Handle<engine::GameObject> rightButton;
    bool holdingLeft = false;
    bool holdingRight = false;
    bool runOver = false;
    double gameOverSince = 0.0;
    int32_t lastLives = -1;
    engine::Handle<engine::Component> lastCharacter;
    std::vector<engine::Handle<engine::GameObject>> seen;
    double nextMenuPress = 0.0;
};

} // namespace game
