// What one engine sets in the platform services ends with it: the next engine (or test) starts from
// the same state a fresh program has.

#include "EngineTestFixture.hpp"

#include "engine/core/Engine.hpp"
#include "engine/platform/Locale.hpp"
#include "engine/platform/Network.hpp"
#include "engine/platform/Random.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace engine::test {
namespace {

std::vector<int> Draws() {
    std::vector<int> draws;
    for (int i = 0; i < 8; ++i) {
        draws.push_back(Random::Range(0, 1 << 30));
    }
    return draws;
}

TEST(PlatformStateTest, AnEndingEngineTakesItsSeedLocaleAndForcedNetworkWithIt) {
    Network::SetOverride(std::nullopt);
    const Network::Reachability system = Network::Current();
    const Network::Reachability other = system == Network::Reachability::ViaCarrierData
                                            ? Network::Reachability::ViaLocalArea
                                            : Network::Reachability::ViaCarrierData;
    Random::Seed(5);
    const std::vector<int> seeded = Draws();
    {
        Engine engine(EngineDef{});
        Random::Seed(5);
        Locale::SetCurrent("de_DE");
        Network::SetOverride(other);
        EXPECT_EQ(Draws(), seeded);
        EXPECT_EQ(Locale::FormatN0(1234), "1.234");
    }
    // Without the reset, the draws after the engine would go on with seed 5's sequence.
    Random::Seed(5);
    (void)Random::Range(0, 1 << 30);
    const std::vector<int> continued = Draws();
    Random::Seed(5);
    (void)Random::Range(0, 1 << 30);
    { Engine engine(EngineDef{}); }
    EXPECT_NE(Draws(), continued);
    EXPECT_EQ(Locale::Current(), "en_US");
    EXPECT_EQ(Locale::FormatN0(1234), "1,234");
    EXPECT_EQ(Network::Current(), system);
}

} // namespace
} // namespace engine::test
