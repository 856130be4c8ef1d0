#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace engine {

/// Whether the device can reach the internet, read from the system's network interfaces. Any thread.
class Network final {
public:
    /// How the device is connected, in increasing order of preference.
    enum class Reachability {
        NotReachable,   ///< no usable interface with an address
        ViaCarrierData, ///< only a mobile-data interface (rmnet, ccmni, wwan, ppp)
        ViaLocalArea    ///< any other usable interface: Wi-Fi, wired
    };

    /// What the classification needs to know of one interface address.
    struct InterfaceInfo {
        std::string_view name;     ///< Interface name, e.g. "wlan0"; borrowed for the call only.
        bool up = false;           ///< The interface is administratively up.
        bool loopback = false;     ///< The interface is a loopback one.
        bool hasIpAddress = false; ///< This entry carries an IPv4 or IPv6 address.
    };

    /// Static service only.
    Network() = delete;

    /// The forced answer if one is set, otherwise a fresh look at the interfaces (a system call; not per
    /// frame).
    static Reachability Current();
    /// Forces Current() to answer the given value (tests, command line); std::nullopt goes back to the
    /// system.
    static void SetOverride(std::optional<Reachability> reachability);
    /// The reachability a set of interfaces gives: a usable local interface wins over a carrier one.
    static Reachability Classify(std::span<const InterfaceInfo> interfaces);
};

} // namespace engine
