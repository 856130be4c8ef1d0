#pragma once
// A recorded run as plain data: where it started, what each frame counted, what reached the game in
// it, and the state hashes that let a playback find the first frame where it went apart. No engine
// objects here: the file format reads and writes this alone.

#include <cstdint>
#include <string>
#include <vector>

namespace game {

/// What reached the game in a frame.
enum class ReplayEventKind : uint8_t {
    Press = 0,         ///< a control was pressed (arg: control index)
    Release = 1,       ///< a control was let go elsewhere (arg: control index)
    Click = 2,         ///< a control was let go over itself, its click ran (arg: control index)
    RewardedReady = 3, ///< the ad front answered whether a rewarded ad is ready (arg: 0 or 1)
    RewardedShown = 4, ///< a rewarded ad was shown for the continue (arg: 0)
    RewardPaid = 5,    ///< the rewarded ad paid its life (arg: 0)
};
inline constexpr uint8_t ReplayEventKindCount = 6;

struct ReplayEvent {
    uint32_t frame = 0; ///< frame of the run, from 0
    ReplayEventKind kind = ReplayEventKind::Press;
    uint32_t arg = 0;
    bool operator==(const ReplayEvent&) const = default;
};

/// A short hash of the simulation state, taken in the per-frame phase of `frame`.
struct ReplayCheck {
    uint32_t frame = 0;
    uint32_t hash = 0;
    double gameSeconds = 0.0; ///< game seconds of the run at that frame (for the report)
    bool operator==(const ReplayCheck&) const = default;
};

/// Where the run started and what shapes it.
struct ReplayHeader {
    std::string gameVersion;
    int32_t level = 0;         ///< the level number
    std::string levelScene;    ///< its scene name
    int32_t character = 0;     ///< the character number
    std::string characterName; ///< and its name
    float acceleration = 0.0f; ///< the character's stats, as the run had them
    float maxSpeed = 0.0f;
    int32_t liftCapacity = 0;
    int32_t lives = 0;
    bool firstRun = false; ///< the run was a first start's, which teaches (no bomb before the first deposit)
    uint64_t seed = 0;     ///< the session's seed
    std::string randomState; ///< the random generator's state when the run began
    double gameTime = 0.0;   ///< the engine's clocks when the run began (exact bits)
    double realTime = 0.0;
    double fixedAccumulator = 0.0;
    std::string ads; ///< the ad networks' settings of the session
    bool operator==(const ReplayHeader&) const = default;
};

struct ReplayData {
    ReplayHeader header;
    std::vector<std::string> controls; ///< control paths from the scene root, "Canvas/Left"
    std::vector<uint32_t> frameBits;   ///< per frame: the real seconds it counted, as float bits
    std::vector<ReplayEvent> events;   ///< in the order they reached the game
    std::vector<ReplayCheck> checks;   ///< in frame order
    int64_t finalScore = 0;            ///< the score when the run ended
    bool operator==(const ReplayData&) const = default;
};

} // namespace game
