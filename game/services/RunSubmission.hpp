#pragma once
// Hands every finished run's replay to the games client, which sends it to a Cratefall server when
// one is used (the server scores the run by playing it). Also tells the client the levels' names for
// the shared board's choices.

#include <cstdint>
#include <optional>

namespace game {

class RunSubmission final {
public:
    /// Static service only.
    RunSubmission() = delete;

    /// Gives the games client the levels' names (once, at start-up).
    static void NameLevels();
    /// After each frame: a run recorded since the last call goes to the games client.
    static void AfterFrame();
    /// Forgets the last run seen (a fresh session).
    static void Reset();
};

} // namespace game
