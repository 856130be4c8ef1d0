#pragma once
// The built-in player's sign-in, as a person would make it: on its first main menu it presses
// Sign In, confirms the name the service's screen offers, and waits for the answer before it
// plays. A player who is signed in already (the Sign Out button shows) is left as they are.

#include <string>

namespace game {

class AutoSignIn final {
public:
    /// Call once per frame while the main menu shows, before pressing Play. True while the sign-in
    /// has the player's attention.
    bool Step();

    /// ", achievements N, service best S" for the summary line: what the service holds for the
    /// device's player (N 0 and best "none" when nobody is signed in).
    static std::string SummaryPart();

private:
    enum class Phase { Start, Pressed, Confirmed, Done };
    Phase phase = Phase::Start;
    double giveUpAt = 0.0; // real time after which a step that never came is given up
};

} // namespace game
