#pragma once
// How the stand-in ad networks behave: how often they fill, how long they take, how often they
// fail, and how long an advertisement runs. Read from a settings text such as
// "fill=1,latency=0.5,secondary.fail-show=1" (a command-line flag) or from a small file of such
// lines in the data folder. A key without a network prefix sets both networks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::adkit {

/// One network's behaviour. The defaults are those of a network nobody configured: it never fills,
/// so a test sees no advertisement unless it asks for one.
struct NetworkBehaviour {
    double fill = 0.0;           ///< chance 0..1 that a load brings an advertisement
    double latency = 1.0;        ///< seconds from a load request (or initialisation) to its answer
    double failLoad = 0.0;       ///< chance 0..1 that a load ends in an error
    double failShow = 0.0;       ///< chance 0..1 that showing a loaded advertisement fails
    double readyAgain = 20.0;    ///< seconds after a show until a placement is ready again (by placement)
    double closeAfter = 3.0;     ///< seconds before the close button appears
    double length = 5.0;         ///< seconds an interstitial runs
    double rewardedLength = 8.0; ///< seconds a rewarded advertisement runs; it pays only at the end
    std::vector<std::string> placements; ///< placements a network loads when it starts (by placement)
};

/// Both networks' behaviour and the seed of their dice. A value: copy it freely.
struct AdSettings {
    NetworkBehaviour primary;   ///< the primary network (sdk/primaryads)
    NetworkBehaviour secondary; ///< the secondary network (sdk/secondaryads)
    uint64_t seed = 1;          ///< seed of the fill and failure draws

    /// What a player meets: both networks fill most of the time and answer within a second or two.
    static AdSettings PlayDefaults();
    /// Applies "key=value" items separated by commas or line breaks; '#' starts a comment.
    /// Keys: fill, latency, fail-load, fail-show, ready-again, close-after, length, rewarded-length,
    /// placements (names joined by '+'), each optionally prefixed "primary." or "secondary."; and seed.
    /// Throws std::invalid_argument naming the bad item; nothing is changed then.
    void Apply(std::string_view text);
    /// Applies the file when it exists (a missing one changes nothing); answers false, with `error` naming
    /// the file and the fault, and leaves the settings when it cannot be read or applied.
    bool ApplyFile(const std::string& path, std::string& error);
    /// The keys and their meaning, for --help.
    static const char* Help();

    /// The settings the stand-in networks use now (main thread); the process's, not an engine's. Changing
    /// them affects loads and shows asked for afterwards.
    static AdSettings& Current();
};

} // namespace sdk::adkit
