// The replay file on its own: what goes in comes out bit for bit, and a file that is not a whole
// replay of a version this build reads is refused with one line, never read out of bounds.

#include "game/replay/ReplayFile.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace game {
namespace {

// Builds a valid run of 300 frames whose values are easy to lose in a careless encoding. The
// damage tests change it by position: they count on two controls, on a last frame of 299, on the
// fourth event being a yes-or-no answer and on the last event belonging to that last frame. Keep
// these when changing it.
ReplayData SmallRun() {
    ReplayData r;
    r.header.gameVersion = "0.1.0";
    r.header.level = 2;
    r.header.levelScene = "Autumn";
    r.header.character = 1;
    r.header.characterName = "Sleepy";
    r.header.acceleration = 40.0f;
    // The next float above 4; written with a few decimals it would come back as plain 4.
    r.header.maxSpeed = std::nextafter(4.0f, 5.0f);
    r.header.liftCapacity = 6;
    r.header.lives = 3;
    r.header.seed = std::numeric_limits<uint64_t>::max();
    r.header.randomState = "5489 12 34";
    r.header.gameTime = 12.345678901234567;
    r.header.realTime = -0.0;
    r.header.fixedAccumulator = 0.019999999;
    r.header.ads = "fill=1,fail-show=1";
    r.controls = {"Canvas/Left", "Canvas/Right#1"};
    const float steady = 1.0f / 60.0f;
    // Every seventh frame, from frame 3 on, has another length, so equal frames come in runs of
    // six at most and the encoder cannot treat them all as one.
    for (int i = 0; i < 300; ++i) {
        r.frameBits.push_back(std::bit_cast<uint32_t>(i % 7 == 3 ? 0.0331f : steady));
    }
    // Events are in frame order, and several may share a frame. The last number is an index into
    // `controls` for Press, Release and Click, and 0 or 1 for the answers.
    r.events = {{0, ReplayEventKind::Press, 0},          {0, ReplayEventKind::Release, 0},
                {40, ReplayEventKind::Click, 1},         {41, ReplayEventKind::RewardedReady, 1},
                {41, ReplayEventKind::RewardedShown, 0}, {299, ReplayEventKind::RewardPaid, 0}};
    r.checks = {{0, 0xdeadbeef, 0.0}, {120, 7, 2.0}, {299, 0xffffffff, 4.98}};
    r.finalScore = -5;
    return r;
}

// Writes numbers without checking them, so a test can build bodies that Encode would not produce
// from a real run.
struct RawBody {
    std::vector<uint8_t> bytes;
    void Var(uint64_t v) {
        // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
        // 0xAC 0x02. Zero skips the loop and still takes one byte.
        while (v >= 0x80) {
            bytes.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
};

// A file around any body, with a correct size and checksum: what a damaged writer could produce.
std::vector<uint8_t> Wrap(const std::vector<uint8_t>& body, uint16_t version = ReplayFile::FormatVersion) {
    // compressBound gives the largest size the packed data can need; compress2 then puts the real
    // size into `size`, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, body.data(), static_cast<uLong>(body.size()), 9);
    packed.resize(size);
    std::vector<uint8_t> file = {'C', 'F', 'R', 'P'};
    // Writes the lowest n bytes of v, least significant first, whatever the machine's own byte
    // order.
    auto put = [&file](uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    // The header takes 20 bytes: magic at 0, version at 4, flags at 6, body size at 8, packed size
    // at 12 and checksum at 16. The damage tests below use these offsets directly.
    put(version, 2);
    put(0, 2);
    put(body.size(), 4);
    put(packed.size(), 4);
    // The checksum covers the unpacked body, not the packed bytes.
    put(crc32(0L, body.data(), static_cast<uInt>(body.size())), 4);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

// Gives the error text, or "accepted", which contains none of the phrases the tests look for, so a
// file that is wrongly let through fails them.
std::string Refusal(const std::vector<uint8_t>& bytes) {
    ReplayData out;
    std::string error;
    if (ReplayFile::Decode(bytes, out, error)) {
        return "accepted";
    }
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_FALSE(error.empty());
    return error;
}

TEST(ReplayFileTest, ARunComesBackBitForBit) {
    const ReplayData run = SmallRun();
    ReplayData back;
    std::string error;
    ASSERT_TRUE(ReplayFile::Decode(ReplayFile::Encode(run), back, error)) << error;
    EXPECT_EQ(back, run);
    // -0.0 compares equal to 0.0, so the comparison above would not notice a lost sign.
    EXPECT_TRUE(std::signbit(back.header.realTime)); // exact bits, not just equal values
}

TEST(ReplayFileTest, SteadyFramesCostAlmostNothing) {
    ReplayData run = SmallRun();
    // 10,800 frames of four bytes each would be 43,200 bytes if stored one by one.
    run.frameBits.assign(60 * 180, std::bit_cast<uint32_t>(1.0f / 60.0f)); // three minutes
    run.events.clear();
    run.checks.clear();
    EXPECT_LT(ReplayFile::Encode(run).size(), 300u);
}

TEST(ReplayFileTest, DamagedFilesAreRefusedWithOneLine) {
    const std::vector<uint8_t> good = ReplayFile::Encode(SmallRun());
    // Changes one byte of a fresh copy, so each case has a single fault and the others stay
    // intact.
    const auto with = [&good](std::size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> huge(ReplayFile::MaxFileBytes + 1, 0);
    // A valid header in front, so that the length is the reason for refusing and not a wrong
    // magic.
    std::copy(good.begin(), good.begin() + 20, huge.begin());
    RawBody hugeCount; // a body that says it holds 2^60 controls
    for (int i = 0; i < 3; ++i) {
        hugeCount.Var(0);
    }
    // No memory could hold that many entries, so the count has to be refused before space is
    // reserved for it.
    hugeCount.Var(uint64_t{1} << 60);
    RawBody badVarint; // a varint of more than 64 bits
    // Each of the eleven bytes has its top bit set, so the number runs past 64 bits without ever
    // ending.
    badVarint.bytes.assign(11, 0xff);
    const std::vector<uint8_t> goodBody = [&] {
        // The good file's own body, unpacked, to damage inside a valid container.
        std::vector<uint8_t> body(good[8] | (good[9] << 8) | (good[10] << 16));
        // On entry `n` is the room in the buffer, taken from the body size in the header; the
        // packed data starts at offset 20.
        uLongf n = static_cast<uLongf>(body.size());
        uncompress(body.data(), &n, good.data() + 20, static_cast<uLong>(good.size() - 20));
        return body;
    }();
    // Wrap gives the shortened body a matching size and checksum, so the cut can only be noticed
    // while the body itself is being read.
    std::vector<uint8_t> cutBody(goodBody.begin(), goodBody.end() - 3);

    // `says` is a piece of the expected message, so a file refused for the wrong reason fails too.
    // Offsets 11 and 15 are the top bytes of the two sizes, and 0xff there claims more than four
    // billion bytes.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"empty", {}, "truncated"},
        {"only the magic", {good.begin(), good.begin() + 4}, "truncated"},
        {"cut in the header", {good.begin(), good.begin() + 19}, "truncated"},
        {"cut in the body", {good.begin(), good.end() - 1}, "truncated"},
        {"a byte after the end", longer, "after its end"},
        {"a foreign file",
         {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a replay"},
        {"a newer version", with(4, ReplayFile::FormatVersion + 1), "newer"},
        {"version 0", with(4, 0), "version 0"},
        {"unknown flags", with(6, 1), "features"},
        {"a huge body size", with(11, 0xff), "too large"},
        {"a huge packed size", with(15, 0xff), "truncated"},
        {"a flipped byte in the packed body", with(good.size() / 2, good[good.size() / 2] ^ 0x5a), "damaged"},
        {"a flipped checksum", with(16, good[16] ^ 1), "checksum"},
        {"a too large file", huge, "too large"},
        {"a huge count inside", Wrap(hugeCount.bytes), "damaged"},
        {"a varint of 77 bits", Wrap(badVarint.bytes), "damaged"},
        {"a body cut short inside", Wrap(cutBody), "damaged"},
        {"a valid body of a newer version", Wrap(goodBody, 9), "newer"},
    };
    for (const auto& c : cases) {
        const std::string said = Refusal(c.bytes);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
}

TEST(ReplayFileTest, EventsAndHashesOutsideTheRunAreRefused) {
    // Encode writes these values as they are, and Decode has to refuse them. With 300 frames the
    // last valid frame is 299, and with two controls the last valid index is 1.
    const struct {
        const char* name;
        void (*damage)(ReplayData&);
    } cases[] = {
        {"an event after the last frame",
         [](ReplayData& r) {
             r.events.push_back({300, ReplayEventKind::Press, 0});
         }},
        {"a control that is not listed",
         [](ReplayData& r) {
             r.events.back() = {299, ReplayEventKind::Click, 2};
         }},
        {"an unknown event kind",
         [](ReplayData& r) { r.events.back().kind = static_cast<ReplayEventKind>(6); }},
        {"an answer other than yes or no", [](ReplayData& r) { r.events[3].arg = 2; }},
        {"a hash after the last frame",
         [](ReplayData& r) {
             r.checks.push_back({300, 1, 5.0});
         }},
        {"a frame of no time at all (NaN)",
         [](ReplayData& r) { r.frameBits[5] = std::bit_cast<uint32_t>(std::nanf("")); }},
        {"a frame that went back in time",
         [](ReplayData& r) { r.frameBits[7] = std::bit_cast<uint32_t>(-0.01f); }},
        {"a frame of an hour", [](ReplayData& r) { r.frameBits[9] = std::bit_cast<uint32_t>(3600.0f); }},
        {"a run that began at infinity",
         [](ReplayData& r) { r.header.gameTime = std::numeric_limits<double>::infinity(); }},
        {"a speed that is not a number", [](ReplayData& r) { r.header.maxSpeed = std::nanf(""); }},
    };
    for (const auto& c : cases) {
        // A new run for each case, so the damage does not add up.
        ReplayData run = SmallRun();
        c.damage(run);
        const std::string said = Refusal(ReplayFile::Encode(run));
        EXPECT_NE(said.find("out of range"), std::string::npos) << c.name << ": " << said;
    }
}

TEST(ReplayFileTest, SavingReplacesTheFileWholeAndLeavesNoTemporaryBehind) {
    // The process id keeps test runs at the same time apart; a folder left behind under the same
    // id is removed first.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cratefall-replayfile-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "last-Game.cfreplay";
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // Save replaces it.
    std::ofstream(file) << "an older replay";
    std::string error;
    ASSERT_TRUE(ReplayFile::Save(file, SmallRun(), error)) << error;
    ReplayData back;
    ASSERT_TRUE(ReplayFile::Load(file, back, error)) << error;
    EXPECT_EQ(back, SmallRun());
    // A default-made iterator marks the end of the folder. A temporary file left beside the replay
    // would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // Save does not create the missing folder; it returns false and fills in the error.
    EXPECT_FALSE(ReplayFile::Save(dir / "no-such-folder" / "x.cfreplay", SmallRun(), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace game
