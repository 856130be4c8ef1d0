/*
 * Runs replay checks as forks of one long-lived helper process, joined to the server by a socket
 * pair. Start spawns the helper and keeps one end; Serve, in the helper, loops on the other: it
 * receives a request with two pipe ends, forks a check, waits for it and sends one answer.
 * Requests and answers travel as raw structs, so both processes need the same layout. The helper
 * handles one request at a time, so a successful Begin needs its End before the next Begin. After
 * a false End the object must be dropped, or a late answer could pass for the next check's.
 */
#include "CheckForks.hpp"

#include "PlaybackCheck.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace server {

namespace {

// What the server asks for, with the two ends of the check's pipes beside it.
struct Request {
    double maxRunSeconds;
    uint64_t memoryBytes;
    // Time remaining when Begin ran; Serve turns it back into a deadline on arrival, so any delay
    // in between is added.
    int64_t millisecondsLeft;
};

// What the forking child answers once the check is over.
struct Answer {
    int32_t status;
    int32_t killedAtDeadline;
    int32_t started; // 0: the fork itself failed
};

// Cuts to whole milliseconds, never negative: 1.9 ms left gives 1, while 0.4 ms left and a past
// time both give 0. A 0 alone therefore does not prove that the time has come.
int64_t MillisecondsUntil(std::chrono::steady_clock::time_point at) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::steady_clock::now()).count();
    return left < 0 ? 0 : static_cast<int64_t>(left);
}

// Receives one request and its two descriptors; 0 when the server has gone, -1 on anything else.
int Receive(int socket, Request& request, int fds[2]) {
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
    iovec data{&request, sizeof request};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (n <= 0) {
        return static_cast<int>(n);
    }
    int received = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                // Descriptors beyond the two expected are closed at once, or they would stay open
                // in this long-lived process.
                if (received < 2) {
                    fds[received] = fd;
                } else {
                    close(fd);
                }
                ++received;
            }
        }
    }
    // A request counts only when whole: exact size, two descriptors, nothing cut off. Otherwise
    // the descriptors that did arrive are closed before failing.
    if (n != static_cast<ssize_t>(sizeof request) || received != 2 || (message.msg_flags & MSG_CTRUNC) != 0) {
        for (int i = 0; i < std::min(received, 2); ++i) {
            close(fds[i]);
        }
        return -1;
    }
    return 1;
}

// Waits for the check `pid` until `deadline`, and kills it then. SIGCHLD is blocked by the caller.
Answer Await(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    int status = 0;
    for (;;) {
        // Polled before each sleep. A check that ends between this call and sigtimedwait leaves
        // SIGCHLD pending, because it is blocked, so the sleep returns at once; a leftover signal
        // only costs one more round.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            return {status, 0, 1};
        }
        if (r < 0 && errno != EINTR) {
            // The wait status of a process that exited with 1, so that the server reads a failed
            // check.
            return {W_EXITCODE(1, 0), 0, 1};
        }
        const int64_t left = MillisecondsUntil(deadline);
        // With 0.4 ms left, `left` is already 0, so the clock is asked again; the check then gets
        // one more 1 ms sleep instead of being killed early.
        if (left == 0 && std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return {status, 1, 1};
        }
        const int64_t wake = left + 1; // a millisecond late rather than early
        const timespec wait{static_cast<time_t>(wake / 1000), static_cast<long>(wake % 1000) * 1'000'000L};
        sigtimedwait(&child, nullptr, &wait);
    }
}

} // namespace

int CheckForks::Serve() {
    const int socket = STDIN_FILENO;
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &child, &before);
    const pid_t self = getpid();
    for (;;) {
        Request request{};
        int fds[2] = {-1, -1};
        const int got = Receive(socket, request, fds);
        if (got <= 0) {
            return got == 0 ? 0 : 1;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(std::max<int64_t>(request.millisecondsLeft, 0));
        const pid_t pid = fork();
        if (pid == 0) {
            // The check goes with this process: a check nobody waits for must not play on.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the helper died before prctl took effect, no death signal will come; a changed
            // parent id reveals that.
            if (getppid() != self) {
                _exit(1);
            }
            sigprocmask(SIG_SETMASK, &before, nullptr);
            // Replacing standard input also drops this copy's hold on the request socket, which
            // only the helper may read.
            if (dup2(fds[0], STDIN_FILENO) < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
                _exit(1);
            }
            close(fds[0]);
            close(fds[1]);
            // _exit skips the exit handlers and buffered output inherited from the helper.
            _exit(PlaybackCheck::Serve(request.maxRunSeconds, request.memoryBytes));
        }
        // Closed before the wait: while the helper held the verdict pipe's write end, the server
        // would see no end of file on it.
        close(fds[0]);
        close(fds[1]);
        // A failed fork is answered with `started` 0 and the helper keeps serving.
        const Answer answer = pid < 0 ? Answer{W_EXITCODE(1, 0), 0, 0} : Await(pid, deadline);
        ssize_t n;
        while ((n = send(socket, &answer, sizeof answer, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof answer)) {
            return 1;
        }
    }
}

std::unique_ptr<CheckForks> CheckForks::Start(const std::string& program,
                                              const std::vector<std::string>& environment) {
    // SOCK_SEQPACKET keeps message boundaries, so one receive yields one whole request or answer,
    // and a closed peer reads as 0 bytes.
    int ends[2];
    // Close-on-exec: other workers' children started at the same moment must not hold these open.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 loses close-on-exec, so the socket survives in the new program as
    // standard input alone.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The server blocks its stop signals and ignores SIGPIPE; the child starts with the defaults.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string programArg = program;
    std::string mode = "--verify-forks";
    char* argv[] = {programArg.data(), mode.data(), nullptr};
    std::vector<std::string> childEnvironment = environment;
    // Every library call bound once, as the forking child starts, instead of in each check anew.
    childEnvironment.emplace_back("LD_BIND_NOW=1");
    // Holds pointers into childEnvironment's strings, so it is filled after the last entry is
    // added: growing that vector could move them.
    std::vector<char*> envp;
    for (std::string& entry : childEnvironment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // With the server's copy of the helper's end closed, a helper that dies shows up as a closed
    // socket instead of silence until the time limit.
    close(ends[1]);
    if (spawned != 0) {
        close(ends[0]);
        return nullptr;
    }
    return std::unique_ptr<CheckForks>(new CheckForks(pid, ends[0]));
}

CheckForks::~CheckForks() {
    close(socket);
    // Whatever it was doing: a check it still runs dies with it.
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

bool CheckForks::Begin(int replayIn, int verdictOut, double maxRunSeconds, uint64_t memoryBytes,
                       std::chrono::steady_clock::time_point deadline) {
    Request request{maxRunSeconds, memoryBytes, MillisecondsUntil(deadline)};
    const int fds[2] = {replayIn, verdictOut};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    iovec data{&request, sizeof request};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t n;
    while ((n = sendmsg(socket, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    // True means only that the request was sent; whether a check was forked is learned from End. A
    // vanished helper gives an error here, not a SIGPIPE.
    return n == static_cast<ssize_t>(sizeof request);
}

bool CheckForks::End(std::chrono::steady_clock::time_point until, Outcome& outcome) {
    for (;;) {
        pollfd ready{socket, POLLIN, 0};
        const int64_t left = MillisecondsUntil(until);
        // The wait is recomputed after each interruption, so signals cannot stretch it. Once
        // `until` has passed it is 0, which still picks up an answer already there.
        const int r = poll(&ready, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        Answer answer{};
        ssize_t n;
        while ((n = recv(socket, &answer, sizeof answer, 0)) < 0 && errno == EINTR) {
        }
        if (n != static_cast<ssize_t>(sizeof answer)) {
            return false;
        }
        outcome.status = answer.status;
        outcome.killedAtDeadline = answer.killedAtDeadline != 0;
        outcome.started = answer.started != 0;
        return true;
    }
}

} // namespace server
