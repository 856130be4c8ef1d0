/*
 * Checks how the engine tells which kind of network a device is on. Current gives an override
 * first, if one is set, and otherwise asks the system, whose answer depends on the machine, so
 * just its range is checked. Classify works on a list handed to it, which lets made-up interfaces
 * cover the rules on any machine.
 */
#include "engine/platform/Network.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using Reachability = Network::Reachability;
using Info = Network::InterfaceInfo;

TEST(Network, OverrideForcesTheAnswerUntilCleared) {
    for (const Reachability forced :
         {Reachability::NotReachable, Reachability::ViaCarrierData, Reachability::ViaLocalArea}) {
        Network::SetOverride(forced);
        EXPECT_EQ(Network::Current(), forced);
    }
    // The override is shared by the whole process, so one left set would also answer for tests
    // that run later.
    Network::SetOverride(std::nullopt);
    const Reachability system = Network::Current();
    EXPECT_TRUE(system == Reachability::NotReachable || system == Reachability::ViaCarrierData ||
                system == Reachability::ViaLocalArea);
}

// The flags are up, loopback and has an address. An interface counts when it is up, has an address
// and is not the loopback. A name that starts with rmnet, wwan, ccmni or ppp then means carrier
// data and other names a local network, which wins even when listed after a carrier.
TEST(Network, ClassifiesInterfaces) {
    const Info loopback{"lo", true, true, true};
    const Info wifi{"wlan0", true, false, true};
    const Info wifiDown{"wlan0", false, false, true};
    const Info wifiLinkOnly{"wlan0", true, false, false};
    const Info mobile{"rmnet_data0", true, false, true};
    const Info modem{"wwan0", true, false, true};
    const Info mediatek{"ccmni1", true, false, true};
    const Info dialUp{"ppp0", true, false, true};
    const struct {
        const char* title;
        std::vector<Info> interfaces;
        Reachability expected;
    } cases[] = {
        {"nothing", {}, Reachability::NotReachable},
        {"loopback only", {loopback}, Reachability::NotReachable},
        {"interface down", {loopback, wifiDown}, Reachability::NotReachable},
        {"no address", {wifiLinkOnly}, Reachability::NotReachable},
        {"wifi", {loopback, wifi}, Reachability::ViaLocalArea},
        {"rmnet", {mobile}, Reachability::ViaCarrierData},
        {"wwan", {modem}, Reachability::ViaCarrierData},
        {"ccmni", {mediatek}, Reachability::ViaCarrierData},
        {"ppp", {dialUp}, Reachability::ViaCarrierData},
        {"wifi beats carrier", {mobile, wifi}, Reachability::ViaLocalArea},
        {"carrier down", {Info{"rmnet0", false, false, true}}, Reachability::NotReachable},
        {"prefix only at the start", {Info{"myppp", true, false, true}}, Reachability::ViaLocalArea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Network::Classify(c.interfaces), c.expected);
    }
}

} // namespace
} // namespace engine
