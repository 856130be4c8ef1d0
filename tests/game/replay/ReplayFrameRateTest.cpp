// A run recorded at any frame rate, steady or uneven, plays back to the same state: the fixed
// physics step and the recorded frame times make the rate part of the run, not a source of drift.

#include "game/replay/ReplayDesk.hpp"
#include "game/replay/ReplayFile.hpp"
#include "tests/game/GameTestFixture.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace game::test {
namespace {

class ReplayFrameRateTest : public GameTestFixture {
protected:
    ~ReplayFrameRateTest() override { ReplayDesk::Stop(); }

    /// The built-in player's first run, recorded with frames of these lengths in turn.
    ReplayData RecordWithFrames(const std::vector<double>& pattern) {
        ReplayDesk::Record({});
        SessionSettings settings;
        settings.autoplay = true;
        settings.level = 0;
        StartGame(settings, 0);
        for (std::size_t i = 0; i < 200000 && !ReplayDesk::LastRecorded(); ++i) {
            engine.StepFrame(pattern[i % pattern.size()]);
        }
        EXPECT_TRUE(ReplayDesk::LastRecorded().has_value());
        return ReplayDesk::LastRecorded().value_or(ReplayData());
    }

    /// What the program says when it plays `run` back.
    std::string PlayBack(const ReplayData& run) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("cratefall-framerate-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::string error;
        EXPECT_TRUE(ReplayFile::Save(dir / "run.cfreplay", run, error)) << error;
        const std::string cmd = std::string(CRATEFALL_BINARY) + " --headless --replay " +
                                (dir / "run.cfreplay").string() + " >" + (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream out(dir / "out.txt");
        std::string said(std::istreambuf_iterator<char>(out), {});
        std::filesystem::remove_all(dir);
        return (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : std::string("signal")) + " " + said;
    }
};

// Each rate on a fresh engine: the persistent managers of one session do not carry over.
class ReplayAtFrameRate : public ReplayFrameRateTest,
                          public ::testing::WithParamInterface<std::vector<double>> {};

TEST_P(ReplayAtFrameRate, TheRecordedRunVerifies) {
    const ReplayData run = RecordWithFrames(GetParam());
    ASSERT_GT(run.frameBits.size(), 600u);
    const std::string said = PlayBack(run);
    EXPECT_EQ(said.rfind("0 ", 0), 0u) << said;
    EXPECT_NE(said.find("verified"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplayAtFrameRate,
                         ::testing::Values(std::vector<double>{1.0 / 30.0}, std::vector<double>{1.0 / 60.0},
                                           std::vector<double>{1.0 / 144.0},
                                           // uneven: a frame of every length, one past the engine's clamp
                                           std::vector<double>{1.0 / 60.0, 0.031, 1.0 / 144.0, 0.0049, 0.05,
                                                               0.0166, 0.2}));

} // namespace
} // namespace game::test
