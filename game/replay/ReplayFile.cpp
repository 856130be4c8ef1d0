/*
 * Packs a recorded run into a compressed, checksummed file and reads it back, refusing input that
 * does not hold together. Encode has WriteBody lay the run out through Out, compresses that body
 * with zlib and puts a 20-byte head before it. Decode checks the head, unpacks, compares the
 * checksum and hands the body to DecodeBody, where ReadBody takes the fields through In in the
 * order they were written. Load and Save add the disk: Save writes a temporary file and renames it
 * over the target. Failures come back as false with a reason in the error text.
 */
#include "game/replay/ReplayFile.hpp"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace game {

namespace {

// std::bit_cast, which not every standard library the game builds with has yet; the format code
// stands alone, without the engine.
template <class To, class From> To BitCast(const From& from) {
    // Copying the bytes is defined behaviour where reading through a cast pointer would not be; it
    // needs both types to have the same size.
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

constexpr uint8_t Magic[4] = {'C', 'F', 'R', 'P'};
constexpr std::size_t HeadBytes = 20; // magic, version, flags, body size, packed size, CRC-32
// Longest string the reader accepts, in bytes.
constexpr std::size_t MaxText = 64 * 1024;

// Little-endian numbers and LEB128 varints into a growing buffer.
class Out {
public:
    std::vector<uint8_t> bytes;
    void U8(uint8_t v) { bytes.push_back(v); }
    // Lowest byte first, whatever the machine's own order: Fixed(0x1234, 2) appends 0x34, then
    // 0x12.
    void Fixed(uint64_t v, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. Values below 128 take one byte, which the delta coding in WriteBody relies on to stay
    // small.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            bytes.push_back(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        bytes.push_back(static_cast<uint8_t>(v));
    }
    // Zigzag: the sign moves to the lowest bit so that small negative numbers stay short too. 0,
    // -1, 1, -2 become 0, 1, 2, 3.
    void Signed(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
    // Floats travel as their raw bits, so they come back exactly as they were, with no rounding
    // through text.
    void F32(float v) { Fixed(BitCast<uint32_t>(v), 4); }
    void F64(double v) { Fixed(BitCast<uint64_t>(v), 8); }
    void Text(const std::string& s) {
        Var(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// The same, read back; every read checks what is left, and the first failure sticks.
class In {
public:
    explicit In(std::span<const uint8_t> b) : bytes(b) {}
    bool ok = true;
    std::size_t Left() const { return bytes.size() - at; }
    bool AtEnd() const { return at == bytes.size(); }
    uint8_t U8() { return static_cast<uint8_t>(Fixed(1)); }
    uint64_t Fixed(int size) {
        // A failed read answers 0 and moves nothing on. Since ok stays false, callers may read a
        // whole group of fields and test ok once afterwards.
        if (!ok || Left() < static_cast<std::size_t>(size)) {
            ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) {
            v |= static_cast<uint64_t>(bytes[at++]) << (8 * i);
        }
        return v;
    }
    uint64_t Var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (!ok || Left() == 0) {
                ok = false;
                return 0;
            }
            const uint8_t b = bytes[at++];
            // The tenth byte lands at shift 63, where only one bit is left, so a value above 1 (a
            // continuation bit included) cannot fit.
            if (shift == 63 && b > 1) {
                break; // more than 64 bits
            }
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        ok = false;
        return 0;
    }
    int64_t Signed() {
        const uint64_t v = Var();
        // Undoes the zigzag: 3 gives 1 ^ -1, which is -2.
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    int32_t Int32() {
        const int64_t v = Signed();
        // Tested before the cast, which would otherwise silently drop the high bits of an
        // oversized number.
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            ok = false;
            return 0;
        }
        return static_cast<int32_t>(v);
    }
    float F32() { return BitCast<float>(static_cast<uint32_t>(Fixed(4))); }
    double F64() { return BitCast<double>(Fixed(8)); }
    std::string Text() {
        const uint64_t size = Var();
        // The size is checked against what is left before the string is built, so a damaged length
        // neither allocates nor reads past the end.
        if (!ok || size > MaxText || size > Left()) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::size_t>(size));
        at += static_cast<std::size_t>(size);
        return s;
    }
    /// A count of items that take at least `minBytes` each: never more than the bytes left allow, so
    /// a huge count in a damaged file cannot make a huge allocation.
    std::size_t Count(std::size_t minBytes) {
        const uint64_t n = Var();
        // Dividing avoids the overflow that n * minBytes could have. With 30 bytes left and 13 per
        // item, at most 2 items pass.
        if (!ok || n > Left() / minBytes) {
            ok = false;
            return 0;
        }
        return static_cast<std::size_t>(n);
    }

private:
    std::span<const uint8_t> bytes;
    std::size_t at = 0;
};

// The body has no field names or tags: a field's position is its only identity. A change of order,
// width or encoding here must be matched in ReadBody.
void WriteBody(Out& out, const ReplayData& r) {
    const ReplayHeader& h = r.header;
    out.Text(h.gameVersion);
    out.Signed(h.level);
    out.Text(h.levelScene);
    out.Signed(h.character);
    out.Text(h.characterName);
    out.F32(h.acceleration);
    out.F32(h.maxSpeed);
    out.Signed(h.liftCapacity);
    out.Signed(h.lives);
    out.U8(h.firstRun ? 1 : 0);
    out.Fixed(h.seed, 8);
    out.Text(h.randomState);
    out.F64(h.gameTime);
    out.F64(h.realTime);
    out.F64(h.fixedAccumulator);
    out.Text(h.ads);
    out.Var(r.controls.size());
    for (const std::string& c : r.controls) {
        out.Text(c);
    }
    // A frame's bits against the previous frame's: 0 for every frame as long as the last.
    out.Var(r.frameBits.size());
    // Starts at 0, so the first frame is written as its full bits. XOR rather than subtraction
    // keeps the step exact and free of any sign.
    uint32_t previous = 0;
    for (const uint32_t bits : r.frameBits) {
        out.Var(bits ^ previous);
        previous = bits;
    }
    out.Var(r.events.size());
    // Frames are stored as the distance from the event before: 10, 10, 25 become 10, 0, 15. The
    // events must be in frame order, as a step backwards would wrap to a huge distance that
    // ReadBody refuses.
    uint32_t frame = 0;
    for (const ReplayEvent& e : r.events) {
        out.Var(e.frame - frame);
        frame = e.frame;
        out.U8(static_cast<uint8_t>(e.kind));
        out.Var(e.arg);
    }
    out.Var(r.checks.size());
    // The checks count their distances from frame 0 again, not from the last event.
    frame = 0;
    for (const ReplayCheck& c : r.checks) {
        out.Var(c.frame - frame);
        frame = c.frame;
        out.Fixed(c.hash, 4);
        out.F64(c.gameSeconds);
    }
    out.Signed(r.finalScore);
}

// No engine counts a frame longer than this (they clamp far below it); NaN is refused too.
constexpr float MaxFrameSeconds = 1.0f;

// Refuses NaN, infinity and negative times, so that no such clock is handed back to the engine
// from a file.
bool Clock(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0;
}

// Reads the body; answers the reason it is not a run, or null.
const char* ReadBody(In& in, ReplayData& r) {
    ReplayHeader& h = r.header;
    h.gameVersion = in.Text();
    h.level = in.Int32();
    h.levelScene = in.Text();
    h.character = in.Int32();
    h.characterName = in.Text();
    h.acceleration = in.F32();
    h.maxSpeed = in.F32();
    h.liftCapacity = in.Int32();
    h.lives = in.Int32();
    // Kept as the raw byte until the range test below, so that a value other than 0 or 1 is
    // refused instead of read as false.
    const uint8_t firstRun = in.U8();
    h.firstRun = firstRun == 1;
    h.seed = in.Fixed(8);
    h.randomState = in.Text();
    h.gameTime = in.F64();
    h.realTime = in.F64();
    h.fixedAccumulator = in.F64();
    h.ads = in.Text();
    if (!in.ok) {
        return "the header is cut short";
    }
    if (firstRun > 1) {
        return "a number in the header out of range";
    }
    if (!std::isfinite(h.acceleration) || !std::isfinite(h.maxSpeed) || !Clock(h.gameTime) ||
        !Clock(h.realTime) || !Clock(h.fixedAccumulator)) {
        return "a number in the header out of range";
    }
    // A failed Count gives 0 and leaves ok false, so the reads after it fail as well and the one
    // test after the frames covers the controls too.
    r.controls.resize(in.Count(1));
    for (std::string& c : r.controls) {
        c = in.Text();
    }
    r.frameBits.resize(in.Count(1));
    uint32_t previous = 0;
    for (uint32_t& bits : r.frameBits) {
        const uint64_t delta = in.Var();
        // The XOR of two 32-bit values fits in 32 bits; a larger number was not written by
        // WriteBody.
        if (delta > std::numeric_limits<uint32_t>::max()) {
            return "a frame time out of range";
        }
        bits = previous ^ static_cast<uint32_t>(delta);
        previous = bits;
        const float seconds = BitCast<float>(bits);
        // Written as a negation because comparisons with NaN are false: testing for "below 0 or
        // above the limit" would let NaN through.
        if (!(seconds >= 0.0f && seconds <= MaxFrameSeconds)) {
            return "a frame time out of range";
        }
    }
    if (!in.ok) {
        return "the frames are cut short";
    }
    // An event takes at least 3 bytes: one each for the frame distance, the kind and the argument.
    r.events.resize(in.Count(3));
    // Summed in 64 bits so that a frame of 2^32 + 5 fails the range test instead of being cut down
    // to 5.
    uint64_t frame = 0;
    for (ReplayEvent& e : r.events) {
        frame += in.Var();
        const uint8_t kind = in.U8();
        const uint64_t arg = in.Var();
        if (!in.ok) {
            return "the events are cut short";
        }
        // The kind must be tested before the cast below, and the frame must be one the run has.
        if (frame >= r.frameBits.size() || kind >= ReplayEventKindCount) {
            return "an event out of range";
        }
        e.frame = static_cast<uint32_t>(frame);
        e.kind = static_cast<ReplayEventKind>(kind);
        const bool onControl = e.kind == ReplayEventKind::Press || e.kind == ReplayEventKind::Release ||
                               e.kind == ReplayEventKind::Click;
        // For control events the argument is an index into controls, so it must be inside that
        // list; for the others it is 0 or 1.
        if ((onControl && arg >= r.controls.size()) || (!onControl && arg > 1)) {
            return "an event out of range";
        }
        e.arg = static_cast<uint32_t>(arg);
    }
    // A check takes at least 13 bytes: 1 for the frame distance, 4 for the hash, 8 for the game
    // seconds.
    r.checks.resize(in.Count(13));
    frame = 0;
    for (ReplayCheck& c : r.checks) {
        frame += in.Var();
        c.hash = static_cast<uint32_t>(in.Fixed(4));
        c.gameSeconds = in.F64();
        if (!in.ok) {
            return "the state hashes are cut short";
        }
        if (frame >= r.frameBits.size()) {
            return "a state hash out of range";
        }
        c.frame = static_cast<uint32_t>(frame);
    }
    r.finalScore = in.Signed();
    if (!in.ok) {
        return "the run is cut short";
    }
    // Leftover bytes mean the body was not laid out the way it was just read, even if each field
    // looked plausible.
    if (!in.AtEnd()) {
        return "bytes after the end of the run";
    }
    return nullptr;
}

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

} // namespace

// Answers the whole file as bytes, or an empty vector on failure. The two cannot be confused, as a
// real file has at least its head.
std::vector<uint8_t> ReplayFile::Encode(const ReplayData& replay) {
    Out body;
    WriteBody(body, replay);
    // The bound is zlib's worst case, so the buffer is large enough even for data that does not
    // shrink. compress2 then replaces packedSize with the size really used, and the buffer is cut
    // to it.
    uLongf packedSize = compressBound(static_cast<uLong>(body.bytes.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, body.bytes.data(), static_cast<uLong>(body.bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return {}; // only when out of memory
    }
    packed.resize(packedSize);
    Out file;
    file.bytes.assign(std::begin(Magic), std::end(Magic));
    file.Fixed(FormatVersion, 2);
    file.Fixed(0, 2); // flags, none yet
    file.Fixed(body.bytes.size(), 4);
    file.Fixed(packed.size(), 4);
    // The checksum is taken over the unpacked body, so Decode can compare it only after unpacking.
    file.Fixed(crc32(0L, body.bytes.data(), static_cast<uInt>(body.bytes.size())), 4);
    file.bytes.insert(file.bytes.end(), packed.begin(), packed.end());
    return file.bytes;
}

bool ReplayFile::Decode(std::span<const uint8_t> bytes, ReplayData& replay, std::string& error) {
    // Comes first so that a foreign file is called that, not too large or truncated. Fewer than 4
    // bytes fall through to the truncation test.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), Magic, 4) != 0) {
        return Fail(error, "not a replay file");
    }
    if (bytes.size() > MaxFileBytes) {
        return Fail(error, "the replay file is too large");
    }
    if (bytes.size() < HeadBytes) {
        return Fail(error, "the replay file is truncated");
    }
    In head(bytes.first(HeadBytes));
    head.Fixed(4);
    const auto version = static_cast<uint16_t>(head.Fixed(2));
    const auto flags = static_cast<uint16_t>(head.Fixed(2));
    const uint64_t bodySize = head.Fixed(4);
    const uint64_t packedSize = head.Fixed(4);
    const auto checksum = static_cast<uint32_t>(head.Fixed(4));
    // The version goes no further than this test: ReadBody is not told it, so all accepted
    // versions are read with the one layout.
    if (version == 0 || version > FormatVersion) {
        return Fail(error, "the replay is of format version " + std::to_string(version) +
                               ", newer than this game reads (" + std::to_string(FormatVersion) + ")");
    }
    if (flags != 0) {
        return Fail(error, "the replay file uses features this game does not know");
    }
    // Must come before the buffer is made: the 4-byte field can claim almost 4 GB.
    if (bodySize > MaxBodyBytes) {
        return Fail(error, "the replay is too large");
    }
    // The packed size must match the rest of the file exactly: a 120-byte file has to say 100. The
    // subtraction cannot wrap, as the head's length was tested above.
    if (packedSize > bytes.size() - HeadBytes) {
        return Fail(error, "the replay file is truncated");
    }
    if (packedSize < bytes.size() - HeadBytes) {
        return Fail(error, "the replay file has bytes after its end");
    }
    std::vector<uint8_t> body(static_cast<std::size_t>(bodySize));
    // Both sizes go in as limits and come out as the amounts produced and consumed. Each must
    // equal what the head promised.
    uLongf unpacked = static_cast<uLongf>(body.size());
    uLong used = static_cast<uLong>(packedSize);
    // uncompress2 never writes past `unpacked` bytes nor reads past `used`.
    const int status =
        uncompress2(body.empty() ? nullptr : body.data(), &unpacked, bytes.data() + HeadBytes, &used);
    if (status != Z_OK || unpacked != body.size() || used != packedSize) {
        return Fail(error, "the replay file is damaged (it does not unpack)");
    }
    if (crc32(0L, body.data(), static_cast<uInt>(body.size())) != checksum) {
        return Fail(error, "the replay file is damaged (checksum mismatch)");
    }
    return DecodeBody(body, replay, error);
}

// Reads into a local run and moves it out only on success, so the caller's replay is unchanged
// after a failure.
bool ReplayFile::DecodeBody(std::span<const uint8_t> body, ReplayData& replay, std::string& error) {
    In in(body);
    ReplayData read;
    if (const char* why = ReadBody(in, read)) {
        return Fail(error, std::string("the replay file is damaged (") + why + ")");
    }
    replay = std::move(read);
    return true;
}

bool ReplayFile::Load(const std::filesystem::path& file, ReplayData& replay, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Fail(error, "cannot open " + file.string());
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last, short chunk makes read fail but still sets gcount. A file of 70000 bytes gives
    // 65536, then 4464, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        // Tested per chunk, so an oversized file is given up early instead of being read whole
        // into memory.
        if (bytes.size() > MaxFileBytes) {
            return Fail(error, file.string() + ": the replay file is too large");
        }
    }
    if (!Decode(bytes, replay, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

bool ReplayFile::Save(const std::filesystem::path& file, const ReplayData& replay, std::string& error) {
    const std::vector<uint8_t> bytes = Encode(replay);
    if (bytes.empty()) {
        return Fail(error, "the replay could not be packed");
    }
    // The temporary lies beside the target because a rename replaces a file in one step only
    // within one file system. Its name is fixed, so two saves to the same target must not overlap;
    // ReplayDesk queues its saves for that reason.
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail(error, "cannot write " + temporary.string() + ": " + std::strerror(errno));
    }
    std::size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // interruption by a signal is simply tried again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Saved first, because close and remove may change errno before the message is built.
            const int saved = errno;
            ::close(fd);
            std::remove(temporary.c_str());
            return Fail(error, "cannot write " + temporary.string() + ": " + std::strerror(saved));
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // target's name on an incomplete file, with the old one gone.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        std::remove(temporary.c_str());
        return Fail(error, "cannot write " + temporary.string() + ": " + std::strerror(saved));
    }
    std::error_code failed;
    // Until this succeeds the previous file is untouched, so a failed save costs only the new run.
    std::filesystem::rename(temporary, file, failed);
    if (failed) {
        std::remove(temporary.c_str());
        return Fail(error, "cannot replace " + file.string() + ": " + failed.message());
    }
    // The rename itself is made durable by flushing the folder that holds it.
    if (const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace game
