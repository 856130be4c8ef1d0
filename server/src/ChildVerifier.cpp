#include "ChildVerifier.hpp"

#include "VerdictLine.hpp"

#include "CheckForks.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace server {

namespace {

// The most a child may answer: one verdict line is a few hundred bytes.
constexpr size_t MaxAnswerBytes = 4096;

class Fd final {
public:
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }
    void Reset(int to) {
        Close();
        fd = to;
    }
    void Close() {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }

private:
    int fd = -1;
};

bool Pipe(Fd& readEnd, Fd& writeEnd) {
    int ends[2];
    // Close-on-exec: children that other workers start at the same moment must not hold these open.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    return true;
}

// Writes to a child that may have exited already. The broken pipe is an answer here (the exit
// status says how the child went), not a signal that ends whichever process calls the verifier.
ssize_t WriteToChild(int fd, const char* data, size_t size) {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t n = write(fd, data, size);
    const int writeError = errno;
    if (n < 0 && writeError == EPIPE) {
        // The signal is pending on this thread now; take it before it is unblocked.
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = writeError;
    return n;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
}

} // namespace

ChildVerifier::ChildVerifier(std::string program, uint64_t memoryBytes)
    : program(std::move(program)), memoryBytes(memoryBytes) {
    std::vector<std::string> own;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        own.emplace_back(*entry);
    }
    environment = ChildEnvironment(own);
}

std::vector<std::string> ChildVerifier::ChildEnvironment(const std::vector<std::string>& environment) {
    static constexpr std::string_view kept[] = {"CRATEFALL_ASSETS=", "CRATEFALL_FONT=", "SDL_",
                                                "ASAN_OPTIONS=",     "UBSAN_OPTIONS=",  "LSAN_OPTIONS="};
    std::vector<std::string> child;
    for (const std::string& entry : environment) {
        if (entry.find('=') != std::string::npos &&
            std::any_of(std::begin(kept), std::end(kept),
                        [&](std::string_view k) { return entry.starts_with(k); })) {
            child.push_back(entry);
        }
    }
    return child;
}

ChildVerifier::~ChildVerifier() = default;

std::string ChildVerifier::OwnProgram() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n <= 0 ? std::string() : std::string(path, static_cast<size_t>(n));
}

std::unique_ptr<CheckForks> ChildVerifier::TakeForks() const {
    {
        const std::scoped_lock lock(mutex);
        if (!idle.empty()) {
            std::unique_ptr<CheckForks> forks = std::move(idle.back());
            idle.pop_back();
            return forks;
        }
    }
    return CheckForks::Start(program, environment);
}

void ChildVerifier::GiveBack(std::unique_ptr<CheckForks> forks) const {
    const std::scoped_lock lock(mutex);
    idle.push_back(std::move(forks));
}

Verdict ChildVerifier::Verify(std::string_view replay, const VerifyLimits& limits) const {
    if (program.empty()) {
        return Verdict::Refused("replay checks are not available in this build");
    }
    Fd childIn, toChild, fromChild, childOut;
    if (!Pipe(childIn, toChild) || !Pipe(fromChild, childOut)) {
        return Verdict::Refused(Failed);
    }
    std::unique_ptr<CheckForks> forks = TakeForks();
    const auto begin = [&] {
        return forks && forks->Begin(childIn.Get(), childOut.Get(), limits.maxRunSeconds, memoryBytes,
                                     limits.deadline);
    };
    if (!begin()) {
        // A forking child kept idle may have gone meanwhile: it is dropped, and a new one tried once.
        forks = CheckForks::Start(program, environment);
        if (!begin()) {
            return Verdict::Refused(Unavailable);
        }
    }
    childIn.Close();
    childOut.Close();
    fcntl(toChild.Get(), F_SETFL, O_NONBLOCK);
    fcntl(fromChild.Get(), F_SETFL, O_NONBLOCK);

    // Feed the replay and collect the answer at once: a child that answers before reading all of a
    // large file must not leave both sides waiting on a full pipe.
    size_t sent = 0;
    std::string answer;
    bool overran = false;
    bool tooLong = false;
    if (replay.empty()) {
        toChild.Close();
    }
    while (fromChild.Get() >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        fds[count++] = {fromChild.Get(), POLLIN, 0};
        if (toChild.Get() >= 0) {
            fds[count++] = {toChild.Get(), POLLOUT, 0};
        }
        const int wait = MillisecondsUntil(limits.deadline);
        if (wait == 0) {
            overran = true;
            break;
        }
        const int ready = poll(fds, count, wait);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            overran = true; // cannot wait on it any more: treated as a check that never answered
            break;
        }
        if (count == 2 && fds[1].revents != 0) {
            const ssize_t n = WriteToChild(toChild.Get(), replay.data() + sent, replay.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == replay.size()) {
                toChild.Close();
            }
        }
        if (fds[0].revents != 0) {
            char chunk[1024];
            const ssize_t n = read(fromChild.Get(), chunk, sizeof chunk);
            if (n > 0) {
                answer.append(chunk, static_cast<size_t>(n));
                if (answer.size() > MaxAnswerBytes) {
                    tooLong = true;
                    break;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                fromChild.Close();
            }
        }
    }
    toChild.Close();
    fromChild.Close();
    if (tooLong) {
        return Verdict::Refused(Failed); // dropping the forking child kills the check with it
    }

    // The forking child kills the check at the deadline and says so; a little grace past it guards
    // a forking child that is itself stuck (it is then dropped, and the check dies with it).
    CheckForks::Outcome outcome;
    if (!forks->End(limits.deadline + std::chrono::seconds(1), outcome)) {
        // Gone or stuck: the server's fault, not the run's (what a check does cannot end the child
        // that forked it).
        return Verdict::Refused(overran || MillisecondsUntil(limits.deadline) == 0 ? TimedOut : Unavailable);
    }
    GiveBack(std::move(forks));
    const int status = outcome.status;
    if (overran || outcome.killedAtDeadline) {
        return Verdict::Refused(TimedOut);
    }
    if (!outcome.started) {
        return Verdict::Refused(Unavailable); // the machine's state, not the run's
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Verdict::Refused(Failed);
    }
    const auto verdict = VerdictLine::Read(answer);
    return verdict ? *verdict : Verdict::Refused(Failed);
}

} // namespace server
