// Clips made on a worker thread: a source asked to play waits for its clip and starts once it is in.

#include "EngineTestFixture.hpp"

#include "engine/AudioClip.hpp"
#include "engine/AudioDevice.hpp"
#include "engine/AudioSource.hpp"

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::test {
namespace {

class PendingClipTest : public EngineTest {
protected:
    void SetUp() override {
        Open([this](Scene& s) {
            source = &s.CreateObject("Music").AddComponent<AudioSource>();
            source->loop = true;
            source->clip = std::make_shared<AudioClip>("music", made.get_future());
        });
        Frames(1);
    }
    long Started() const {
        const auto& log = const_cast<Engine&>(engine).Audio().PlayLog();
        return std::count(log.begin(), log.end(), std::string("music"));
    }
    std::promise<std::vector<int16_t>> made;
    AudioSource* source = nullptr;
};

TEST_F(PendingClipTest, PlayWaitsForTheClipThenStartsOnce) {
    source->Play();
    EXPECT_TRUE(source->IsPlaying()) << "asked to play: on its way";
    Frames(3);
    EXPECT_EQ(Started(), 0) << "nothing to play yet";
    made.set_value(std::vector<int16_t>(44100 * 2, 100));
    Frames(1);
    EXPECT_EQ(Started(), 1) << "started in the frame after the clip arrived";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->clip->Seconds(), 1.0);
    Frames(3);
    EXPECT_EQ(Started(), 1);
}

TEST_F(PendingClipTest, StoppedWhileWaitingStaysSilent) {
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    made.set_value(std::vector<int16_t>(100, 1));
    Frames(2);
    EXPECT_EQ(Started(), 0);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(PendingClipTest, AClipThatFailedIsNeverPlayed) {
    source->Play();
    made.set_exception(std::make_exception_ptr(std::runtime_error("line 3: bad pitch")));
    testing::internal::CaptureStderr();
    Frames(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sound \"music\" unavailable: line 3: bad pitch"), std::string::npos) << err;
    EXPECT_EQ(Started(), 0);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "an empty clip does not pretend to play";
}

} // namespace
} // namespace engine::test
