#include "PlaybackCheck.hpp"

#include "CheckClock.hpp"
#include "VerdictLine.hpp"
#include "engine/core/Engine.hpp"
#include "engine/core/Math.hpp"
#include "game/replay/ReplayFile.hpp"
#include "game/replay/ReplayPlayback.hpp"
#include "game/scenes/LevelDefinition.hpp"
#include "game/scenes/SceneBuilders.hpp"

#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <new>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace server {

namespace {

// The fingerprint's input: every field fixed-size or length-prefixed, so that no two plays run
// together into the same bytes.
class Digest final {
public:
    Digest() : ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr); }
    ~Digest() { EVP_MD_CTX_free(ctx); }
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void U64(uint64_t v) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        }
        EVP_DigestUpdate(ctx, b, sizeof b);
    }
    void F64(double v) { U64(engine::BitCast<uint64_t>(v)); }
    void Text(const std::string& s) {
        U64(s.size());
        EVP_DigestUpdate(ctx, s.data(), s.size());
    }
    std::string Hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx, out, &n);
        static constexpr char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned int i = 0; i < n; ++i) {
            hex += digits[out[i] >> 4];
            hex += digits[out[i] & 15];
        }
        return hex;
    }

private:
    EVP_MD_CTX* ctx;
};

bool IsControlEvent(game::ReplayEventKind kind) {
    return kind == game::ReplayEventKind::Press || kind == game::ReplayEventKind::Release ||
           kind == game::ReplayEventKind::Click;
}

std::atomic<bool> outOfMemory{false};

} // namespace

bool PlaybackCheck::OutOfMemoryYet() {
    return outOfMemory.load();
}

std::string PlaybackCheck::Fingerprint(const game::ReplayData& replay) {
    const game::ReplayHeader& h = replay.header;
    Digest d;
    d.Text("cratefall play 1");
    d.U64(static_cast<uint64_t>(static_cast<int64_t>(h.level)));
    d.U64(static_cast<uint64_t>(static_cast<int64_t>(h.character)));
    d.U64(h.firstRun ? 1 : 0);
    // The session's seed and ad settings are labels only: the run starts from the random state and
    // clocks below and takes the ads' answers from its events, so a copy with another seed or ad
    // line is the same play and must count once.
    d.Text(h.randomState);
    d.F64(h.gameTime);
    d.F64(h.realTime);
    d.F64(h.fixedAccumulator);
    d.U64(replay.frameBits.size());
    for (const uint32_t bits : replay.frameBits) {
        d.U64(bits);
    }
    d.U64(replay.events.size());
    for (const game::ReplayEvent& e : replay.events) {
        d.U64(e.frame);
        d.U64(static_cast<uint64_t>(e.kind));
        // The file's control list is only an index: the same play may list its controls in another order.
        if (IsControlEvent(e.kind) && e.arg < replay.controls.size()) {
            d.Text(replay.controls[e.arg]);
        } else {
            d.U64(e.arg);
        }
    }
    return d.Hex();
}

double PlaybackCheck::RunSeconds(const game::ReplayData& replay) {
    double seconds = 0.0;
    for (const uint32_t bits : replay.frameBits) {
        seconds += static_cast<double>(engine::BitCast<float>(bits));
    }
    return seconds;
}

Verdict PlaybackCheck::Check(std::span<const uint8_t> file, double maxRunSeconds) {
    game::ReplayData replay;
    std::string error;
    if (!game::ReplayFile::Decode(file, replay, error)) {
        return Verdict::Refused(error);
    }
    const game::ReplayHeader& h = replay.header;
    const auto& levels = game::Levels();
    if (h.level < 0 || static_cast<std::size_t>(h.level) >= levels.size() ||
        h.levelScene != levels[static_cast<std::size_t>(h.level)].sceneName) {
        return Verdict::Refused("the replay is of a level this game does not have");
    }
    if (h.character < 0 || static_cast<std::size_t>(h.character) >= game::RosterCards().size()) {
        return Verdict::Refused("the replay is of a character this game does not have");
    }
    const double seconds = RunSeconds(replay);
    // Checked before playing: a long run would hold a worker for its whole length.
    if (!(seconds <= maxRunSeconds)) {
        return Verdict::Refused("the run is longer than " +
                                std::to_string(static_cast<long long>(maxRunSeconds)) + " seconds");
    }
    if (replay.frameBits.empty()) {
        return Verdict::Refused("the replay holds no frame");
    }
    // The game paces itself to 60 frames a second; frames of no time at all would let a short run
    // hold a worker until its deadline.
    if (static_cast<double>(replay.frameBits.size()) > MaxFramesPerSecond * seconds + SpareFrames) {
        return Verdict::Refused(TooManyFrames);
    }

    const unsigned long long errorsBefore = engine::Engine::ErrorsReported();
    const game::ReplayDesk::Verdict played = game::ReplayPlayback::PlayHeadless(replay);
    if (OutOfMemoryYet()) {
        return Verdict::Refused(OutOfMemory);
    }
    // The engine carries on past an error in one component (a player's game should not stop for
    // it), but a check that did cannot vouch for the run: refused, whatever it scored.
    if (engine::Engine::ErrorsReported() != errorsBefore) {
        return Verdict::Refused(PlaybackFailed);
    }
    Verdict v;
    v.level = h.level;
    v.character = h.character;
    v.score = played.score;
    v.secondsPlayed = seconds;
    const auto lastFrame = static_cast<uint32_t>(replay.frameBits.size() - 1);
    if (!played.started) {
        v.reason = "the run never began";
    } else if (played.finished && !played.diverged && played.score == replay.finalScore) {
        v.verified = true;
        v.fingerprint = Fingerprint(replay);
    } else if (played.diverged && played.frame == lastFrame && played.score != replay.finalScore) {
        // Every state check held to the last frame, the score with it: only the score field is wrong.
        v.reason = WrongScore;
    } else if (played.diverged) {
        char where[96];
        std::snprintf(where, sizeof where,
                      "the run went apart at frame %u (game time %.2f s): ", played.frame,
                      played.gameSeconds);
        v.reason = where + played.reason;
    } else {
        v.reason = "the run did not play to its last frame";
    }
    return v;
}

bool PlaybackCheck::LimitMemory(uint64_t bytes) {
    // What the process maps already (the program, its libraries, the sanitizers' shadow in a
    // sanitizer build) is not the check's to spend: the limit is on what comes on top of it.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%llu", &pages) == 1;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!read || pageSize <= 0) {
        return false;
    }
    const rlim_t most = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize) + bytes;
    const rlimit limit{most, most};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

int PlaybackCheck::ServeOne(const char* maxRunSeconds, const char* memoryMegabytes) {
    char* end = nullptr;
    const double limit = maxRunSeconds == nullptr ? 0.0 : std::strtod(maxRunSeconds, &end);
    if (maxRunSeconds == nullptr || end == maxRunSeconds || *end != '\0' || !(limit > 0.0)) {
        std::fprintf(stderr, "cratefall-server: --verify-one needs the longest run in seconds\n");
        return 2;
    }
    unsigned long long megabytes = 0;
    if (memoryMegabytes != nullptr) {
        char* mbEnd = nullptr;
        errno = 0;
        megabytes = std::strtoull(memoryMegabytes, &mbEnd, 10);
        if (mbEnd == memoryMegabytes || *mbEnd != '\0' || errno != 0 || megabytes > (1ULL << 30)) {
            std::fprintf(stderr, "cratefall-server: --verify-one takes the memory limit in megabytes\n");
            return 2;
        }
    }
    return Serve(limit, static_cast<uint64_t>(megabytes) << 20);
}

int PlaybackCheck::Serve(double limit, uint64_t memoryBytes) {
    if (memoryBytes != 0 && !LimitMemory(memoryBytes)) {
        return 1; // a check that cannot be bounded is not run
    }
    CheckClock::UseCoarse();
    // Memory that ran out anywhere (a component's error the engine carries on past, a sound made
    // aside) fails the check, not only where it reaches this function.
    std::set_new_handler([] {
        outOfMemory = true;
        throw std::bad_alloc();
    });
    // The verdict goes out on the standard output the server reads; anything the game might print
    // while playing goes nowhere, so the line stays the only thing there.
    const int answer = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answer < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
        return 1;
    }
    close(nowhere);

    std::vector<uint8_t> file;
    bool tooLarge = false;
    for (;;) {
        unsigned char chunk[65536];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        file.insert(file.end(), chunk, chunk + n);
        if (file.size() > game::ReplayFile::MaxFileBytes) {
            tooLarge = true;
            break;
        }
    }
    Verdict verdict;
    try {
        verdict =
            tooLarge ? Verdict::Refused("the replay is larger than a replay can be") : Check(file, limit);
    } catch (const std::bad_alloc&) {
        verdict = Verdict::Refused(OutOfMemory);
    } catch (const std::system_error&) {
        // what a thread the playback needs and could not have throws (its stack is memory too)
        verdict = Verdict::Refused(PlaybackFailed);
    } catch (const std::exception&) {
        verdict = Verdict::Refused("the replay could not be played back");
    }
    const std::string line = VerdictLine::Write(verdict);
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = write(answer, line.data() + sent, line.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return 1;
        }
        sent += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace server
