/*
 * Tells how the device can reach a network: through a local link, through mobile data or not at
 * all. Current gives the forced answer if SetOverride has set one; otherwise FromSystem turns the
 * system's interface list into plain records for Classify to rank. The forced answer is shared
 * between threads, so it is read and written under its mutex.
 */
#include "engine/platform/Network.hpp"

#include "platform/PlatformState.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <array>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct OverrideState {
    std::mutex mutex;
    std::optional<Network::Reachability> value;
};

OverrideState forced;

// Name prefixes the Linux and Android kernels give to mobile-data links.
constexpr std::array<std::string_view, 4> CarrierPrefixes = {"rmnet", "ccmni", "wwan", "ppp"};

bool IsCarrierInterface(std::string_view name) {
    for (const std::string_view prefix : CarrierPrefixes) {
        if (name.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

Network::Reachability FromSystem() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return Network::Reachability::NotReachable;
    }
    std::vector<Network::InterfaceInfo> interfaces;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry can come without an address; it then counts as AF_UNSPEC and so as having no IP
        // address.
        const sa_family_t family = entry->ifa_addr != nullptr ? entry->ifa_addr->sa_family : AF_UNSPEC;
        interfaces.push_back({entry->ifa_name != nullptr ? entry->ifa_name : "",
                              (entry->ifa_flags & IFF_UP) != 0, (entry->ifa_flags & IFF_LOOPBACK) != 0,
                              family == AF_INET || family == AF_INET6});
    }
    const Network::Reachability reachability = Network::Classify(interfaces);
    // Freed after Classify has run, since the records were built from names the list owns.
    freeifaddrs(list);
    return reachability;
}

} // namespace

Network::Reachability Network::Current() {
    {
        const std::lock_guard lock(forced.mutex);
        if (forced.value.has_value()) {
            return *forced.value;
        }
    }
    return FromSystem();
}

void platform::ResetNetwork() {
    Network::SetOverride(std::nullopt);
}

void Network::SetOverride(std::optional<Reachability> reachability) {
    const std::lock_guard lock(forced.mutex);
    forced.value = reachability;
}

Network::Reachability Network::Classify(std::span<const InterfaceInfo> interfaces) {
    Reachability best = Reachability::NotReachable;
    for (const InterfaceInfo& info : interfaces) {
        if (!info.up || info.loopback || !info.hasIpAddress) {
            continue;
        }
        // A local link settles the answer at once, while a carrier link is only remembered: rmnet0
        // followed by wlan0 gives ViaLocalArea, rmnet0 alone ViaCarrierData.
        if (!IsCarrierInterface(info.name)) {
            return Reachability::ViaLocalArea;
        }
        best = Reachability::ViaCarrierData;
    }
    return best;
}

} // namespace engine
