// The networks' behaviour from a settings text or file.

#include "sdk/adkit/AdSettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace sdk::test {
namespace {

using adkit::AdSettings;

TEST(AdSettingsTest, UnprefixedKeysSetBothNetworksAndPrefixedOnesOne) {
    AdSettings s;
    // Items are parted by commas, blanks or line breaks, a # starts a note that runs to the end of
    // its line, and + parts the entries of a list, so a+b becomes two placements.
    s.Apply("fill=1, latency=0.5,secondary.fail-show=1\nprimary.placements=a+b # the dashboard\nseed=42");
    EXPECT_EQ(s.primary.fill, 1.0);
    EXPECT_EQ(s.secondary.fill, 1.0);
    EXPECT_EQ(s.primary.latency, 0.5);
    EXPECT_EQ(s.secondary.failShow, 1.0);
    EXPECT_EQ(s.primary.failShow, 0.0);
    EXPECT_EQ(s.primary.placements, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.seed, 42u);
}

TEST(AdSettingsTest, ABadItemNamesItselfAndChangesNothing) {
    for (const char* bad :
         {"fill=2", "fill=-0.1", "latency=soon", "colour=red", "fill", "primary.length=nan"}) {
        AdSettings s = AdSettings::PlayDefaults();
        const AdSettings before = s;
        try {
            // The good latency=9 stands in front of the bad item. An Apply that wrote each item as
            // it read it would leave the 9 behind, and the comparison after the catch would show
            // it.
            s.Apply(std::string("latency=9,") + bad);
            ADD_FAILURE() << bad << " was taken";
        } catch (const std::invalid_argument& e) {
            // The message must hold the item exactly as written, for example primary.length=nan,
            // so that it can be found in a longer text.
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
        EXPECT_EQ(s.primary.latency, before.primary.latency) << bad;
    }
}

TEST(AdSettingsTest, NobodysNetworkNeverFillsWhileAPlayersDoes) {
    EXPECT_EQ(AdSettings{}.primary.fill, 0.0);
    EXPECT_EQ(AdSettings{}.secondary.fill, 0.0);
    EXPECT_GT(AdSettings::PlayDefaults().primary.fill, 0.5);
    EXPECT_GT(AdSettings::PlayDefaults().secondary.fill, 0.5);
}

TEST(AdSettingsTest, TheFileIsOptionalAndADamagedOneIsReportedAndIgnored) {
    const auto dir = std::filesystem::temp_directory_path() / "cratefall-adsettings-test";
    std::filesystem::create_directories(dir);
    AdSettings s;
    std::string error;
    // A missing file counts as success; only a file with a bad item returns false.
    EXPECT_TRUE(s.ApplyFile((dir / "absent.cfg").string(), error));
    { std::ofstream(dir / "ads.cfg") << "# test\nfill=0.25\n"; }
    EXPECT_TRUE(s.ApplyFile((dir / "ads.cfg").string(), error));
    EXPECT_EQ(s.primary.fill, 0.25);
    { std::ofstream(dir / "ads.cfg") << "fill=0.75\nlatency=-1\n"; }
    EXPECT_FALSE(s.ApplyFile((dir / "ads.cfg").string(), error));
    EXPECT_NE(error.find("latency=-1"), std::string::npos) << error;
    // The damaged file begins with a valid fill=0.75, yet the 0.25 from the good file stays: the
    // file is applied whole or not at all.
    EXPECT_EQ(s.primary.fill, 0.25);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace sdk::test
